/*
 * Tests playback control through the plugin's exported functions: settings, play and pause, the
 * end of the clip, seeking and time ranges. The runtime underneath is scripted, so a test can
 * forbid seeks, finish them at once or hold back their completion. Results that arrive from other
 * threads are awaited with WaitUntil or RunUntil, and the rest are read straight after the call.
 */
#include "platform/MediaTime.h"
#include "tests/winrt/PlayerFixture.h"

namespace Pelora::Testing {
namespace {

using WinRTTransport = PlayerFixture;
using namespace PlaybackStateCode;

// Takes a start and an end, whereas the plugin reports a start and a length: Range(5, 9) comes
// back as 5 and 4.
MediaTimeRange Range(int startSeconds, int endSeconds) {
    return {{startSeconds * kHnsPerSecond}, {endSeconds * kHnsPerSecond}};
}

TEST_F(WinRTTransport, SettingsHoldUntilTheNextOpen) {
    // Reads the values anew at each call, so the same check serves before and after the open.
    const auto settings = [&] {
        return std::tuple(plugin.GetAudioVolume(player), plugin.GetAudioBalance(player),
                          plugin.IsAudioMuted(player), plugin.GetPlaybackRate(player),
                          plugin.IsLooping(player));
    };
    plugin.SetAudioVolume(player, 0.25f);
    plugin.SetAudioBalance(player, -0.5f);
    plugin.SetAudioMuted(player, true);
    plugin.SetPlaybackRate(player, 4);
    EXPECT_EQ(settings(), std::tuple(0.25f, -0.5f, true, 4.0f, false));
    EXPECT_EQ(plugin.GetDuration(player), 0);

    ASSERT_TRUE(OpenClip());
    // Opening replaces all that was set before with the defaults, and looping, which was off
    // without a clip, is now on.
    EXPECT_EQ(settings(), std::tuple(1.0f, 0.0f, false, 1.0f, true));
}

TEST_F(WinRTTransport, PlaysPausesAndStopsAtTheEnd) {
    ASSERT_TRUE(OpenClip());
    plugin.Play(player);
    EXPECT_EQ(plugin.GetPlaybackState(player), kPlaying);
    plugin.Pause(player);
    EXPECT_EQ(plugin.GetPlaybackState(player), kPaused);

    // Starting near the end keeps the wait short. Looping has to be off by then, or playback would
    // start over instead of resting at 2 seconds.
    ShowFrame(40);
    plugin.SetLooping(player, false);
    plugin.Play(player);
    ASSERT_TRUE(plugin.RunUntil(
        player, [&] { return ReadFrameNumber(ReadPicture(plugin.LatestFrame(player)->texture)) == 49; }));
    EXPECT_TRUE(WaitUntil([&] { return plugin.GetCurrentPosition(player) == 2; }));
}

TEST_F(WinRTTransport, SeekingShowsUntilTheSeekCompletes) {
    ASSERT_TRUE(OpenClip());
    const double seconds = 1.25;
    script.Set(&RuntimeScript::canSeek, false);
    plugin.Seek(player, &seconds);
    EXPECT_EQ(plugin.GetPlaybackState(player), kPaused);
    // An empty value means that the seek never reached the runtime.
    EXPECT_FALSE(record.Get(&RuntimeRecord::wasLoopingDuringSeek).has_value());

    script.Set(&RuntimeScript::canSeek, true);
    std::atomic<bool> mayComplete = false;
    // Without the hold the seek could complete before the state is read, and the seeking flag
    // might never be seen.
    HoldAt(RuntimeStep::SeekEvent, [&] { return mayComplete.load(); });
    plugin.Seek(player, &seconds);
    EXPECT_EQ(plugin.GetPlaybackState(player), kPaused | kSeeking);
    mayComplete = true;
    EXPECT_TRUE(WaitUntil([&] { return plugin.GetPlaybackState(player) == kPaused; }));
    EXPECT_EQ(plugin.GetCurrentPosition(player), seconds);
    // Looping is off while the runtime seeks and is back on once the seek has completed.
    EXPECT_EQ(record.Get(&RuntimeRecord::wasLoopingDuringSeek), false);
    EXPECT_TRUE(plugin.IsLooping(player));
}

TEST_F(WinRTTransport, ASeekThatCompletesAtOnceDoesNotStick) {
    ASSERT_TRUE(OpenClip());
    script.Set(&RuntimeScript::seeksAtOnce, true);
    const double seconds = 1;
    plugin.Seek(player, &seconds);
    // With no delay before completion, the seeking flag must not be left set after the call
    // returns.
    EXPECT_EQ(plugin.GetPlaybackState(player), kPaused);
}

TEST_F(WinRTTransport, ReportsTimeRanges) {
    ASSERT_TRUE(OpenClip());
    script.Set(&RuntimeScript::seekableRanges, {Range(1, 3), Range(5, 9), Range(10, 11)});
    // The count tells how many ranges exist, not how many were written: with room for 2 of 3
    // ranges it is 3, and the output holds {1, 2, 5, 4}. A capacity of 0 or -1 writes nothing.
    // When no buffered range is known, the progress stands in, so 0.25 of the 2-second clip gives
    // a range from 0 of length 0.5.
    const struct {
        TimeRangeKind kind;
        int32_t capacity;
        std::vector<MediaTimeRange> buffered;
        double progress;
        int32_t count;
        std::array<double, 6> written;
    } cases[] = {{TimeRangeKind::Seekable, 2, {}, 0, 3, {1, 2, 5, 4}},
                 {TimeRangeKind::Seekable, -1, {}, 0, 3, {}},
                 {TimeRangeKind::Buffered, 3, {Range(4, 7)}, 0.25, 1, {4, 3}},
                 {TimeRangeKind::Buffered, 3, {}, 0.25, 1, {0, 0.5}},
                 {TimeRangeKind::Buffered, 0, {}, 0.25, 1, {}},
                 {TimeRangeKind::Buffered, 3, {}, 0, 0, {}},
                 {TimeRangeKind(2), 3, {}, 0.25, 0, {}}};
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        script.Set(&RuntimeScript::bufferedRanges, test.buffered);
        script.Set(&RuntimeScript::bufferingProgress, test.progress);
        std::array<TimeRange, 3> ranges{};
        EXPECT_EQ(plugin.GetTimeRanges(player, ranges.data(), test.capacity, test.kind), test.count);
        // Views the three ranges as six doubles in a row; the entries the plugin did not write
        // keep their initial zeros.
        EXPECT_EQ(std::bit_cast<decltype(test.written)>(ranges), test.written);
    }
}

}  // namespace
}  // namespace Pelora::Testing
