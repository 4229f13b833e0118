/*
 * Wraps an adaptive source, a stream or a URI in a MediaSource. Making the source downloads
 * nothing: the factory stores a function that fetches the bytes when its `download` is called with
 * a stop token. The adaptive and stream functions hold a reference, so the wrapped object lives as
 * long as the source does.
 */
#include "tests/standins/winrt/MediaSource.h"

#include "tests/standins/winrt/AdaptiveSource.h"
#include "tests/standins/winrt/Buffers.h"
#include "tests/standins/winrt/HttpClient.h"

namespace Pelora::Testing::Runtime {
namespace {

Bytes DownloadUri(const std::wstring& url, const std::stop_token& stop) {
    constexpr std::wstring_view kFileScheme = L"file:///";
    if (url.starts_with(kFileScheme)) return ReadBytes({url.begin() + kFileScheme.size(), url.end()});
    return ReadContent(Fetch(nullptr, url, stop).Get(), stop);
}

// The second half first, as for a file with its index at the end.
Bytes DownloadStream(IRandomAccessStream* stream, const std::stop_token& stop) {
    // For 5 bytes, half is 2: the tail is bytes 2 to 4 and the second read takes bytes 0 and 1, so
    // an odd size leaves no gap.
    const UINT64 half = Get(stream, &IRandomAccessStream::get_Size) / 2;
    Call(stream, &IRandomAccessStream::Seek, half);
    const Bytes tail = ReadToEnd(stream, stop);
    // Reading the tail left the position at the end.
    Call(stream, &IRandomAccessStream::Seek, 0);
    Bytes file = ReadFrom(stream, half, stop);
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

struct MediaSourceFactory final : StaticsFactory<IMediaSourceStatics> {
    STDMETHODIMP CreateFromAdaptiveMediaSource(IAdaptiveMediaSource* adaptiveSource,
                                               IMediaSource2** source) override {
        const auto download = [held = As<IAdaptiveMediaSource>(adaptiveSource)](const std::stop_token& stop) {
            return DownloadSegments(held.Get(), stop);
        };
        return Return(Make<MediaSource>(SourceKind::Adaptive, download), source);
    }

    STDMETHODIMP CreateFromStream(IRandomAccessStream* stream, HSTRING contentType,
                                  IMediaSource2** source) override {
        RequireProperUse(
            QueryAs<IInputStream>(stream) && QueryAs<IOutputStream>(stream) && QueryAs<IClosable>(stream),
            "a stream lacks a required interface");
        RequireProperUse(FindIdentityFaults(stream, ListPluginInterfaces()).empty(),
                         "a stream breaks the rules of COM identity");
        Record().Set(&RuntimeRecord::streamContentType, std::wstring(HString::View(contentType)));
        // The record holds its own reference and so keeps the stream alive. That happens only when
        // the test is to read the stream in place of the player.
        if (!Script().Get(&RuntimeScript::loadsSource)) Record().Set(&RuntimeRecord::stream, stream);
        const auto download = [held = As<IRandomAccessStream>(stream)](const std::stop_token& stop) {
            return DownloadStream(held.Get(), stop);
        };
        return Return(Make<MediaSource>(SourceKind::Stream, download), source);
    }

    STDMETHODIMP CreateFromUri(IUriRuntimeClass* uri, IMediaSource2** source) override {
        // The URI's text is taken now, so the source no longer needs the URI object.
        return Return(Make<MediaSource>(SourceKind::Uri, std::bind_front(DownloadUri, ToText(uri))), source);
    }
};

}  // namespace

ComPtr<IActivationFactory> CreateMediaSourceFactory() {
    return Make<MediaSourceFactory>();
}

}  // namespace Pelora::Testing::Runtime
