/*
 * Reads a 256 MiB file from a local web server through the plugin's stream and through a plain
 * HttpClient response, and compares the times. ReadWholeFile serves both sides, so the reads have
 * the same size and differ in their source alone. The plugin's stream is opened once and rewound
 * for each round, while the direct side sends a new request each time.
 */
#include "bench/support/Bar.h"
#include "platform/winrt/Activation.h"
#include "tests/standins/winrt/Buffers.h"
#include "tests/support/Shell.h"
#include "tests/winrt/WebServer.h"
#include "tests/winrt/WinRTPlugin.h"

namespace Pelora::Testing {
namespace {

using namespace WinRT;

constexpr uint64_t kFileSize = 256 << 20;
// The file size is a multiple of this: 1024 full reads cover it, and no short read is due at the
// end.
constexpr UINT32 kReadSize = 256 << 10;

void ReadWholeFile(const ComPtr<IInputStream>& stream) {
    const auto buffer = Make<MemoryBuffer>(kReadSize);
    for (uint64_t total = 0; total < kFileSize; total += kReadSize) {
        const auto filled =
            Wait(Get(stream, &IInputStream::ReadAsync, buffer, kReadSize, InputStreamOptions::None));
        // A short read would put total out of step with the stream, so it ends the run.
        if (Get(filled, &IBuffer::get_Length) != kReadSize) throw std::runtime_error("a read came short");
    }
}

ComPtr<IInputStream> RequestBody(const std::wstring& url) {
    const auto method = Get(GetFactory(ClassName::kHttpMethod), &IHttpMethodStatics::get_Get);
    const auto request = Get(GetFactory(ClassName::kHttpRequestMessage), &IHttpRequestMessageFactory::Create,
                             method, CreateUri(url));
    // An open-ended range covers the whole file but makes this a range request.
    Get(Get(request, &IHttpRequestMessage::get_Headers), &StringMap::Insert, HString(L"Range"),
        HString(L"bytes=0-"));
    // ResponseHeadersRead completes once the headers are in. Otherwise the client would buffer the
    // whole body first, and the reads would come from memory.
    const auto response =
        Wait(Get(Activate<IHttpClient>(ClassName::kHttpClient), &IHttpClient::SendRequestWithOptionAsync,
                 request, HttpCompletionOption::ResponseHeadersRead));
    return Wait(
        Get(Get(response, &IHttpResponseMessage::get_Content), &IHttpContent::ReadAsInputStreamAsync));
}

// The time through the plugin's stream over that of reading one ranged response directly.
const Bar kHttpRead("http-read", AtMost(1.2), [](benchmark::State& state) {
    EngineHost host;
    const WinRTPlugin plugin(host);
    const WebServer server;
    CaptureShell("head -c " + std::to_string(kFileSize) + " /dev/zero >" + server.PathOf("file.mp4"));
    const std::wstring url = server.Url("/open/file.mp4");
    const PlayerHandle player = plugin.CreatePlayer();
    const auto stream = plugin.OpenStream(player, url, WebServer::kCustomHeader);
    // The stream is held by its own reference and is read after its player is gone.
    plugin.DestroyPlayer(player);

    const auto readThroughStream = [&] {
        // The last round left the stream at its end, where a further read would come short.
        Call(stream, &IRandomAccessStream::Seek, 0);
        ReadWholeFile(As<IInputStream>(stream));
    };
    const TimingPair times = MeasureInTurns(5, readThroughStream, [&] { ReadWholeFile(RequestBody(url)); });
    state.counters["stream_s"] = times.firstSeconds;
    state.counters["direct_s"] = times.secondSeconds;
    // 1.2 s through the stream against 1 s directly is just at the limit.
    return times.firstSeconds / times.secondSeconds;
});

}  // namespace
}  // namespace Pelora::Testing
