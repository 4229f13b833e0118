/*
 * Plays HLS streams that FFmpeg cuts from a numbered clip and a local web server hands out, and
 * checks how the plugin obtains keys, guards the token and treats bitrates and live streams. A
 * test first publishes the files, then sets the auth data, which applies to the next opening, and
 * then opens the stream. The outcome is read from the picture, the plugin's runtime record and the
 * server's request log. That log keeps growing during a test, so tests with several cases note its
 * length beforehand.
 */
#include "tests/support/Hooks.h"
#include "tests/support/Shell.h"
#include "tests/winrt/PlayerFixture.h"
#include "tests/winrt/ScriptedServer.h"
#include "tests/winrt/WebServer.h"

#include <algorithm>
#include <fstream>
#include <limits>

namespace Pelora::Testing {
namespace {

// Sixteen bytes, the length of an AES-128 key. The leading 0 would show up a copy made with string
// functions.
const Bytes kKey = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 254, 255};

class WinRTAdaptive : public PlayerFixture {
protected:
    // Cuts the clip into segments, encrypted unless the key's URL is empty.
    void Publish(const std::string& name, const std::wstring& keyUrl, const NumberedClip& clip = {},
                 const std::string& options = "") {
        WriteBytes(server.PathOf("key"), kKey);
        // FFmpeg reads three lines from this file: the URL to write into the playlist, the local
        // file with the key, and the initialization vector as 32 hex digits. URL and file are
        // independent, so a playlist can name an address that fails while its segments are still
        // properly encrypted. The URL is narrowed character by character, which is right for ASCII
        // only.
        std::ofstream(server.PathOf("key-info"), std::ios::binary)
            << std::string(keyUrl.begin(), keyUrl.end()) << "\nkey\n"
            << std::string(32, 'a');
        // The directory change makes the relative names in key-info and the playlist resolve. With
        // -y a later case overwrites the playlist of an earlier one.
        CaptureShell("cd " + server.PathOf("") + " && ffmpeg -v error -y -i " +
                     Quote(GenerateNumberedClip(clip)) + " -c copy -hls_time 1 " +
                     (keyUrl.empty() ? "" : "-hls_key_info_file key-info ") + options + " " + name);
    }

    bool OpenGuarded() { return Open(server.Url("/guarded/stream.m3u8"), WebServer::kCustomHeader); }
    bool OpenGuardedOverTls() {
        return Open(server.SecureUrl("/guarded/stream.m3u8"), WebServer::kCustomHeader);
    }

    // Callers pass pointers into temporaries that die at the end of their statement, so the data
    // is only good for the duration of this call.
    void SetAuthData(const AuthData& data) { plugin.SetNextAuthData(player, &data); }

    // Segments are fetched after the key, so by then its request is in the log.
    std::vector<WebServer::Request> LogAfterASegment() {
        EXPECT_TRUE(WaitUntil([&] {
            return std::ranges::any_of(server.Log(),
                                       [](const auto& request) { return request.path.ends_with(".ts"); });
        }));
        return server.Log();
    }

    // What the key requests carried, those under way excepted.
    std::vector<std::string> AuthorizationsOfKeyRequests() {
        // Covers the whole test so far, not just the latest opening.
        std::vector<std::string> authorizations;
        for (const WebServer::Request& request : server.Log()) {
            if (request.path.starts_with("/keys/")) authorizations.push_back(request.authorization);
        }
        return authorizations;
    }

    UINT32 WaitForKeyStatus() {
        EXPECT_TRUE(WaitUntil([&] { return record.Get(&RuntimeRecord::keyStatus).has_value(); }));
        // After a timeout the expectation above has already failed, and the 0 returned merely
        // looks like success.
        return record.Get(&RuntimeRecord::keyStatus).value_or(0);
    }

    WebServer server;
};

TEST_F(WinRTAdaptive, TheTokenGoesWithKeyRequestsOnly) {
    Publish("stream.m3u8", server.SecureUrl("/keys/key"));
    // The key pointer is valid but its length negative, and the stream still has to open and
    // decode.
    SetAuthData(
        {.bearerToken = std::wstring(WebServer::kToken).c_str(), .key = kKey.data(), .keyLength = -16});
    ASSERT_TRUE(OpenGuardedOverTls() && WaitUntilOpen());
    EXPECT_EQ(record.Get(&RuntimeRecord::sourceKind), SourceKind::Adaptive);
    EXPECT_EQ(plugin.GetDuration(player), 2);
    // Frame 45 lies late in the two-second clip. A small mean difference from FFmpeg's own
    // decoding shows that the segment was decrypted with the right key.
    EXPECT_LT(MeanDifference(ReadPicture(ShowFrame(45).texture), DecodeFrames(GenerateNumberedClip())[45]),
              2);

    // The two credentials must not mix: the key request has the token but not the custom header,
    // and the other requests have the header but not the token.
    for (const WebServer::Request& request : LogAfterASegment()) {
        const bool isKey = request.path == "/keys/key";
        EXPECT_EQ(request.authorization, isKey ? "Bearer secret" : "") << request.path;
        EXPECT_EQ(request.custom, isKey ? "" : "1") << request.path;
    }
}

// Anyone who can write or alter a playlist names its key's address.
TEST_F(WinRTAdaptive, TheTokenTravelsOnlyOverTlsForAPresentationOverTls) {
    // Only the schemes decide. A key under another host name still gets the token if both URLs use
    // TLS, but plain HTTP on either side withholds it.
    const struct {
        std::wstring playlistUrl;
        std::wstring keyUrl;
        bool isSent;
    } cases[] = {
        {server.SecureUrl("/guarded/stream.m3u8"), server.SecureUrl("/keys/key"), true},
        {server.SecureUrl("/guarded/stream.m3u8"), server.SecureUrl("/keys/key", L"localhost"), true},
        {server.SecureUrl("/guarded/stream.m3u8"), server.Url("/keys/key"), false},
        {server.Url("/guarded/stream.m3u8"), server.SecureUrl("/keys/key"), false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        const size_t keyRequestsBefore = AuthorizationsOfKeyRequests().size();
        Publish("stream.m3u8", test.keyUrl);
        SetAuthData({.bearerToken = WebServer::kToken});
        ASSERT_TRUE(Open(test.playlistUrl, WebServer::kCustomHeader));
        if (test.isSent) {
            EXPECT_TRUE(WaitUntilOpen());
            LogAfterASegment();
        } else {
            EXPECT_EQ(WaitForError(), PlayerErrorCode::LoadFailed);
        }
        // The low 16 bits are the HTTP status, 0x191 being 401. Where the token is withheld this
        // status appears although, as checked below, no key request has reached the server.
        EXPECT_EQ(record.Get(&RuntimeRecord::keyStatus), test.isSent ? 0 : 0x80190191);
        const auto authorizations = AuthorizationsOfKeyRequests();
        // Skips the requests of earlier cases. A withheld token means no key request at all, not
        // one with an empty authorization.
        EXPECT_EQ(std::vector(authorizations.begin() + keyRequestsBefore, authorizations.end()),
                  test.isSent ? std::vector<std::string>{"Bearer secret"} : std::vector<std::string>{});
    }
}

TEST_F(WinRTAdaptive, AStoredKeyAnswersWithoutTheNetwork) {
    Publish("stream.m3u8", server.Url("/keys/key"));
    // The token is set as well, so the test also shows that a stored key takes precedence over
    // fetching one.
    SetAuthData({L"unused", WebServer::kToken, Bytes(kKey).data(), 16});
    ASSERT_TRUE(OpenGuarded() && WaitUntilOpen());
    EXPECT_EQ(ReadFrameNumber(ReadPicture(ShowFrame(45).texture)), 45);
    for (const WebServer::Request& request : LogAfterASegment()) EXPECT_NE(request.path, "/keys/key");
}

TEST_F(WinRTAdaptive, AFailedKeyRequestGivesItsStatus) {
    // 0x194 is 404, for a key that does not exist. The last two cases share one status, and in the
    // final one there is no server of the test's behind the address.
    const struct {
        std::wstring keyUrl;
        const wchar_t* token;
        UINT32 status;
    } cases[] = {{server.SecureUrl("/keys/key"), L"wrong", 0x80190191},
                 {server.SecureUrl("/keys/missing"), WebServer::kToken, 0x80190194},
                 {server.SecureUrl("/guarded/key"), WebServer::kToken, 0x80190001},
                 {L"https://127.0.0.1:1/key", WebServer::kToken, 0x80190001}};
    for (const auto& test : cases) {
        Publish("stream.m3u8", test.keyUrl);
        // A length without a key pointer has to count as no key, since otherwise the request whose
        // status is expected would never be made.
        SetAuthData({.bearerToken = test.token, .keyLength = 5});
        ASSERT_TRUE(OpenGuardedOverTls());
        EXPECT_EQ(WaitForError(), PlayerErrorCode::LoadFailed);
        EXPECT_EQ(record.Get(&RuntimeRecord::keyStatus), test.status) << &test - cases;
    }

    // Without auth data the platform fetches the key, with the custom headers.
    Publish("stream.m3u8", server.Url("/guarded/key"));
    plugin.SetNextAuthData(player, nullptr);
    EXPECT_TRUE(OpenGuarded() && WaitUntilOpen());
}

TEST_F(WinRTAdaptive, AKeyRequestThatHangsHoldsNothingUp) {
    // Closing comes first because the second pass destroys the player.
    for (const auto end : {plugin.CloseMedia, plugin.DestroyPlayer}) {
        ScriptedServer silent;
        Publish("stream.m3u8", server.Relay(silent));
        SetAuthData({.bearerToken = WebServer::kToken});
        ASSERT_TRUE(OpenGuardedOverTls());
        // Only once the silent server has received the request is it certain to be pending, which
        // is the state that the calls below have to cope with.
        ASSERT_TRUE(WaitUntil([&] { return !silent.Requests().empty(); }));
        plugin.SetNextAuthData(player, nullptr);
        plugin.RunFrame(player);
        end(player);
    }
    // The last pass has destroyed the player, so the handle must not be used again.
    player = nullptr;
}

TEST_F(WinRTAdaptive, AKeyAnswerIsBoundedInLength) {
    // 65,536 bytes are still accepted and 65,537 are not. The status tells the two apart: 0 means
    // that the answer was taken and the failure came later.
    const struct {
        size_t length;
        UINT32 status;
    } cases[] = {{64 * 1024, 0}, {64 * 1024 + 1, 0x80190001}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.length);
        WriteBytes(server.PathOf("long"), Bytes(test.length, 7));
        Publish("stream.m3u8", server.SecureUrl("/keys/long"));
        SetAuthData({.bearerToken = WebServer::kToken});
        ASSERT_TRUE(OpenGuardedOverTls());
        // Neither length fits the cipher, so either way the presentation fails.
        EXPECT_EQ(WaitForError(), PlayerErrorCode::LoadFailed);
        EXPECT_EQ(record.Get(&RuntimeRecord::keyStatus), test.status);
    }
}

// The deadline's timer is held back until the plugin reads the answer's body, and then made to
// expire at once.
TEST_F(WinRTAdaptive, AKeyAnswerThatNeverEndsFailsAtTheDeadline) {
    // These are static because a lambda that becomes a plain function pointer cannot capture.
    static decltype(&SetThreadpoolTimer) setTimer;
    static std::atomic<PTP_TIMER> heldTimer = nullptr;
    static std::atomic<int64_t> heldDueTime = 0;
    setTimer = HookImport(
        plugin.Module(), "SetThreadpoolTimer",
        +[](PTP_TIMER timer, FILETIME* due, DWORD period, DWORD window) {
            // A null due time cancels a timer, and the plugin must still be able to do that.
            if (!due) return setTimer(timer, due, period, window);
            // The due time is stored before the timer, because the test waits for the timer and
            // then reads the due time.
            heldDueTime = static_cast<int64_t>(uint64_t{due->dwHighDateTime} << 32 | due->dwLowDateTime);
            heldTimer = timer;
        });
    std::atomic<bool> isReadingBody = false;
    script.Set(&RuntimeScript::onStep, [&](RuntimeStep step) {
        if (step == RuntimeStep::BodyRead && heldTimer) isReadingBody = true;  // not a playlist
    });
    Publish("stream.m3u8", server.SecureUrl("/keys/endless"));
    SetAuthData({.bearerToken = WebServer::kToken});
    ASSERT_TRUE(OpenGuardedOverTls());
    ASSERT_TRUE(WaitUntil([&] { return heldTimer && isReadingBody; }));
    EXPECT_EQ(heldDueTime, -30 * 10'000'000LL);  // relative, in 100-ns units

    // Else the request is over and its timer gone.
    ASSERT_FALSE(record.Get(&RuntimeRecord::keyStatus));
    // A due time of zero makes the timer expire immediately. The call goes to the original
    // function, as the hook would only hold the timer back again.
    FILETIME past{};
    setTimer(heldTimer, &past, 0, 0);
    EXPECT_EQ(WaitForKeyStatus(), 0x80190001);
    EXPECT_EQ(WaitForError(), PlayerErrorCode::LoadFailed);
}

TEST_F(WinRTAdaptive, ATokenThatCouldSplitItsHeaderLineIsNotStored) {
    Publish("stream.m3u8", server.SecureUrl("/keys/key"));
    // The first token would add a header line of its own if it were sent as it stands, and the
    // second contains a space.
    for (const wchar_t* token : {L"secret\r\nX-Custom: 1", L"secret X"}) {
        const size_t keyRequestsBefore = AuthorizationsOfKeyRequests().size();
        SetAuthData({.bearerToken = token});
        ASSERT_TRUE(Open(server.SecureUrl("/open/stream.m3u8")));
        // With nothing stored, the platform fetches the key itself, which the server refuses.
        EXPECT_EQ(WaitForError(), PlayerErrorCode::LoadFailed);
        EXPECT_EQ(record.Get(&RuntimeRecord::keyStatus), 0);
        ASSERT_TRUE(WaitUntil([&] { return AuthorizationsOfKeyRequests().size() > keyRequestsBefore; }));
        // No custom header was given to Open, so a value here could only have come out of the
        // token.
        for (const WebServer::Request& request : server.Log()) EXPECT_EQ(request.custom, "") << request.path;
        EXPECT_EQ(AuthorizationsOfKeyRequests().back(), "");
    }
}

// Memory that the plugin frees may be handed out again, or end up in a crash dump.
TEST_F(WinRTAdaptive, StoredSecretsAreWipedBeforeTheirMemoryIsFreed) {
    static decltype(&free) release;
    static std::atomic<int> releaseCount = 0;
    static std::atomic<int> secretCount = 0;
    static const std::wstring token = L"wipe-me-0123456789";
    release = HookImport(
        plugin.Module(), "free", +[](void* block) {
            if (block) {
                // _msize gives the size of the whole block, so a secret is found wherever it lies
                // in it.
                const std::string_view bytes(static_cast<const char*>(block), _msize(block));
                const auto contains = [&](const void* secret, size_t size) {
                    return bytes.find(std::string_view(static_cast<const char*>(secret), size)) != bytes.npos;
                };
                secretCount += contains(token.data(), token.size() * sizeof(wchar_t)) ||
                               contains(kKey.data(), kKey.size());
                ++releaseCount;
            }
            release(block);
        });
    Publish("stream.m3u8", server.SecureUrl("/keys/key"));
    // A downloaded key goes through the plugin's memory too.
    SetAuthData({.bearerToken = WebServer::kToken});
    ASSERT_TRUE(OpenGuardedOverTls() && WaitUntilOpen());
    // Stored secrets leave in different ways from here on: replaced by other data, cleared with
    // null, and finally dropped along with the player.
    SetAuthData({.bearerToken = token.c_str(), .key = kKey.data(), .keyLength = 16});
    SetAuthData({.bearerToken = L"x"});
    plugin.SetNextAuthData(player, nullptr);
    // The new player is created before the old one is destroyed, and it leaves the fixture with a
    // valid handle.
    plugin.DestroyPlayer(std::exchange(player, plugin.CreatePlayer()));
    // Without this check a hook that never ran would pass, since it would find no secrets either.
    EXPECT_GT(releaseCount, 0);
    EXPECT_EQ(secretCount, 0);
}

TEST_F(WinRTAdaptive, StartsAtTheHighestBitrateWhenAsked) {
    Publish("small.m3u8", L"");
    Publish("large.m3u8", L"", {.width = 320, .height = 192});
    // Only the variant with the highest bandwidth is 320 wide, so the width of the picture reveals
    // the choice. Picking the middle one would show 160.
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
        // Without its end tag a playlist counts as live, although the same segments are behind it.
        Publish("stream.m3u8", L"", {}, isLive ? "-hls_flags omit_endlist" : "");
        ASSERT_TRUE(OpenGuarded() && WaitUntilOpen());
        plugin.SetLiveOffset(player, 2.5);
        EXPECT_EQ(plugin.GetDuration(player), isLive ? std::numeric_limits<double>::infinity() : 2);
        // 2.5 seconds are 25,000,000 units of 100 ns. For the finished stream the offset must not
        // reach the platform, so the record stays empty or 0.
        EXPECT_EQ(record.Get(&RuntimeRecord::desiredLiveOffsetHns).value_or(0), isLive ? 25'000'000 : 0);
    }
    EXPECT_EQ(plugin.GetCurrentDateTimeSecondsSince1970(player), 0);
    // Counted in 100-ns units from 1601, 1970 begins at 116,444,736,000,000,000. The remaining
    // 105,000,000 units are 10.5 seconds.
    script.Set(&RuntimeScript::programDateTime, DateTime{116'444'736'105'000'000});
    EXPECT_NEAR(plugin.GetCurrentDateTimeSecondsSince1970(player), 10.5, 1e-5);
}

}  // namespace
}  // namespace Pelora::Testing
