#include "tests/support/Shell.h"
#include "tests/winrt/PlayerFixture.h"
#include "tests/winrt/ScriptedServer.h"
#include "tests/winrt/WebServer.h"

#include <algorithm>
#include <fstream>
#include <limits>

namespace Pelora::Testing {
namespace {

const Bytes kKey = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 254, 255};

class WinRTAdaptive : public PlayerFixture {
protected:
    // Cuts the clip into segments, encrypted unless the key's URL is empty.
    void Publish(const std::string& name, const std::wstring& keyUrl, const NumberedClip& clip = {},
                 const std::string& options = "") {
        WriteBytes(server.PathOf("key"), kKey);
        std::ofstream(server.PathOf("key-info"), std::ios::binary)
            << std::string(keyUrl.begin(), keyUrl.end()) << "\nkey\n"
            << std::string(32, 'a');
        CaptureShell("cd " + server.PathOf("") + " && ffmpeg -v error -y -i " +
                     Quote(GenerateNumberedClip(clip)) + " -c copy -hls_time 1 " +
                     (keyUrl.empty() ? "" : "-hls_key_info_file key-info ") + options + " " + name);
    }

    bool OpenGuarded() { return Open(server.Url("/guarded/stream.m3u8"), WebServer::kCustomHeader); }

    void SetAuthData(const AuthData& data) { plugin.SetNextAuthData(player, &data); }

    // Segments are fetched after the key, so by then its request is in the log.
    std::vector<WebServer::Request> LogAfterASegment() {
        EXPECT_TRUE(WaitUntil([&] {
            return std::ranges::any_of(server.Log(),
                                       [](const auto& request) { return request.path.ends_with(".ts"); });
        }));
        return server.Log();
    }

    WebServer server;
};

TEST_F(WinRTAdaptive, TheTokenGoesWithKeyRequestsOnly) {
    Publish("stream.m3u8", server.Url("/keys/key"));
    SetAuthData(
        {.bearerToken = std::wstring(WebServer::kToken).c_str(), .key = kKey.data(), .keyLength = -16});
    ASSERT_TRUE(OpenGuarded() && WaitUntilOpen());
    EXPECT_EQ(record.Get(&RuntimeRecord::sourceKind), SourceKind::Adaptive);
    EXPECT_EQ(plugin.GetDuration(player), 2);
    EXPECT_LT(MeanDifference(ReadPicture(ShowFrame(45).texture), DecodeFrames(GenerateNumberedClip())[45]),
              2);

    for (const WebServer::Request& request : LogAfterASegment()) {
        const bool isKey = request.path == "/keys/key";
        EXPECT_EQ(request.authorization, isKey ? "Bearer secret" : "") << request.path;
        EXPECT_EQ(request.custom, isKey ? "" : "1") << request.path;
    }
}

TEST_F(WinRTAdaptive, AStoredKeyAnswersWithoutTheNetwork) {
    Publish("stream.m3u8", server.Url("/keys/key"));
    SetAuthData({L"unused", WebServer::kToken, Bytes(kKey).data(), 16});
    ASSERT_TRUE(OpenGuarded() && WaitUntilOpen());
    EXPECT_EQ(ReadFrameNumber(ReadPicture(ShowFrame(45).texture)), 45);
    for (const WebServer::Request& request : LogAfterASegment()) EXPECT_NE(request.path, "/keys/key");
}

TEST_F(WinRTAdaptive, AFailedKeyRequestGivesItsStatus) {
    const struct {
        std::wstring keyUrl;
        const wchar_t* token;
        UINT32 status;
    } cases[] = {{server.Url("/keys/key"), L"wrong", 0x80190191},
                 {server.Url("/keys/missing"), WebServer::kToken, 0x80190194},
                 {server.Url("/guarded/key"), WebServer::kToken, 0x80190001},
                 {L"http://127.0.0.1:1/key", WebServer::kToken, 0x80190001}};
    for (const auto& test : cases) {
        Publish("stream.m3u8", test.keyUrl);
        SetAuthData({.bearerToken = test.token, .keyLength = 5});
        ASSERT_TRUE(OpenGuarded());
        EXPECT_EQ(WaitForError(), PlayerErrorCode::LoadFailed);
        EXPECT_EQ(record.Get(&RuntimeRecord::keyStatus), test.status) << &test - cases;
    }

    // Without auth data the platform fetches the key, with the custom headers.
    Publish("stream.m3u8", server.Url("/guarded/key"));
    plugin.SetNextAuthData(player, nullptr);
    EXPECT_TRUE(OpenGuarded() && WaitUntilOpen());
}

TEST_F(WinRTAdaptive, AKeyRequestThatHangsHoldsNothingUp) {
    for (const auto end : {plugin.CloseMedia, plugin.DestroyPlayer}) {
        ScriptedServer silent;
        Publish("stream.m3u8", silent.Url());
        SetAuthData({.bearerToken = WebServer::kToken});
        ASSERT_TRUE(OpenGuarded());
        ASSERT_TRUE(WaitUntil([&] { return !silent.Requests().empty(); }));
        plugin.SetNextAuthData(player, nullptr);
        plugin.RunFrame(player);
        end(player);
    }
    player = nullptr;
}

TEST_F(WinRTAdaptive, StartsAtTheHighestBitrateWhenAsked) {
    Publish("small.m3u8", L"");
    Publish("large.m3u8", L"", {.width = 320, .height = 192});
    std::ofstream(server.PathOf("all.m3u8")) << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=100\nsmall.m3u8\n"
                                                "#EXT-X-STREAM-INF:BANDWIDTH=200\nsmall.m3u8\n"
                                                "#EXT-X-STREAM-INF:BANDWIDTH=300\nlarge.m3u8\n";
    for (const bool highest : {false, true}) {
        ASSERT_TRUE(
            plugin.OpenMedia(player, server.Url("/open/all.m3u8").c_str(), nullptr, 0, highest, false) &&
            WaitUntilOpen());
        EXPECT_EQ(ShowFrame(1).width, highest ? 320 : 160);
    }
}

TEST_F(WinRTAdaptive, OnlyALiveStreamIsEndlessAndTakesAnOffset) {
    for (const bool isLive : {false, true}) {
        Publish("stream.m3u8", L"", {}, isLive ? "-hls_flags omit_endlist" : "");
        ASSERT_TRUE(OpenGuarded() && WaitUntilOpen());
        plugin.SetLiveOffset(player, 2.5);
        EXPECT_EQ(plugin.GetDuration(player), isLive ? std::numeric_limits<double>::infinity() : 2);
        EXPECT_EQ(record.Get(&RuntimeRecord::desiredLiveOffsetHns).value_or(0), isLive ? 25'000'000 : 0);
    }
    EXPECT_EQ(plugin.GetCurrentDateTimeSecondsSince1970(player), 0);
    script.Set(&RuntimeScript::programDateTime, DateTime{116'444'736'105'000'000});
    EXPECT_NEAR(plugin.GetCurrentDateTimeSecondsSince1970(player), 10.5, 1e-5);
}

}  // namespace
}  // namespace Pelora::Testing
