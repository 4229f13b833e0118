#include "tests/winrt/PlayerFixture.h"
#include "tests/winrt/ScriptedServer.h"
#include "tests/winrt/WebServer.h"

namespace Pelora::Testing {
namespace {

using WinRTOpening = PlayerFixture;

// The game thread is a single-threaded apartment here, and dispatches no messages.
TEST_F(WinRTOpening, PlaysEachKindOfFileSource) {
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const std::string clip = GenerateNumberedClip();
    const std::vector<Image> reference = DecodeFrames(clip);
    WebServer server;
    WriteBytes(server.PathOf("clip.mp4"), ReadBytes(clip));
    const struct {
        std::wstring url;
        const wchar_t* headers;
        SourceKind kind;
    } cases[] = {{FileUri(clip), nullptr, SourceKind::Uri},
                 {server.Url("/open/clip.mp4"), L"\r\n", SourceKind::Uri},
                 {server.Url("/guarded/clip.mp4"), WebServer::kCustomHeader, SourceKind::Stream}};
    int number = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(number += 7);
        ASSERT_TRUE(Open(test.url, test.headers) && WaitUntilOpen());
        EXPECT_EQ(record.Get(&RuntimeRecord::sourceKind), test.kind);
        EXPECT_EQ(plugin.GetDuration(player), 2);
        const Image picture = ReadPicture(ShowFrame(number).texture);
        EXPECT_EQ(ReadFrameNumber(picture), number);
        EXPECT_LT(MeanDifference(picture, reference[number]), 2);
    }
    EXPECT_EQ(record.Get(&RuntimeRecord::streamContentType), L"video/mp4");
    EXPECT_FALSE(record.Get(&RuntimeRecord::hasTransportControls));
    EXPECT_EQ(record.Get(&RuntimeRecord::isRealTime), false);
    CoUninitialize();
}

TEST_F(WinRTOpening, SkipsHeadersThatThePlatformRefuses) {
    ScriptedServer server({MakeReply(404, {})});
    Open(server.Url(), L"X-A: 1\r\n\r\nno colon\r\nbad name:0\nX-B:2:3");
    const std::string request = server.Requests().at(0);
    EXPECT_TRUE(request.find("X-A: 1\r\n") != request.npos && request.find("X-B: 2:3\r\n") != request.npos)
        << request;
    EXPECT_EQ(request.find("name"), request.npos);
}

TEST_F(WinRTOpening, ReportsEveryOpenThatGetsNoMedia) {
    WebServer server;
    WriteBytes(server.PathOf("garbage.m3u8"), Bytes(100, 'x'));
    const std::string head =
        MakeReply(200, {"Content-Type: video/mp4", "Accept-Ranges: bytes", "Content-Length: 1000"});
    const std::string cutBody = MakeReply(206, {"Content-Length: 500"}, "cut short");
    ScriptedServer cutting({head, head, cutBody});
    ScriptedServer withoutRanges({head, MakeReply(200, {"Content-Length: 1000"})});
    const struct {
        const char* name;
        std::wstring url;
        bool starts;
    } cases[] = {{"empty", L"", false},
                 {"no URL", L"what?", false},
                 {"refused", L"http://127.0.0.1:1/clip.mp4", false},
                 {"missing", server.Url("/open/missing.mp4"), false},
                 {"bad manifest", server.Url("/open/garbage.m3u8"), false},
                 {"no ranges", withoutRanges.Url(), true},
                 {"cut", cutting.Url(), true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Open(test.url, L"A:b"), test.starts);
        EXPECT_EQ(WaitForError(), PlayerErrorCode::LoadFailed);
    }
    EXPECT_FALSE(plugin.OpenMedia(player, nullptr, nullptr, 0, false, false));

    script.Set(&RuntimeScript::hasFrameServer, false);
    EXPECT_FALSE(OpenClip());
    script.Set(&RuntimeScript::hasFrameServer, true);
    EXPECT_TRUE(OpenClip());
}

TEST_F(WinRTOpening, ReportsAFailureOfPlaybackOnce) {
    ASSERT_TRUE(OpenClip());
    for (const auto& [failure, code] :
         {std::pair(MediaPlayerError::DecodingError, PlayerErrorCode::DecodeFailed),
          std::pair(MediaPlayerError::NetworkError, PlayerErrorCode::LoadFailed)}) {
        script.Set(&RuntimeScript::failure, failure);
        EXPECT_EQ(WaitForError(), code);
        EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
    }
}

}  // namespace
}  // namespace Pelora::Testing
