/*
 * Checks playback control on both the hardware and the software player: settings, seeks, rates,
 * time ranges and the reloading of live streams. A test sets the engine's conditions, acts through
 * the plugin and compares the commands that reached the engine, usually collected by CommandsOf.
 * Conditions set on the rig before opening hold from the start, while those changed through
 * Engine() apply to a player already open. Changes in the engine are picked up when an update
 * runs, so the place of each RunFrame or Step is part of what is tested.
 */
#include "tests/players/PlayerTest.h"

#include <cmath>

namespace Pelora::Testing {
namespace {

using Ranges = std::vector<SecondsRange>;

class TransportTest : public EitherPlayerTest {
protected:
    // What the action, and nothing before it, has the media engine do.
    static Commands CommandsOf(const SteppedPlayer& player, const std::function<void()>& action) {
        player.Engine().TakeCommands();
        action();
        return player.Engine().TakeCommands();
    }
};

TEST_P(TransportTest, SettingsGivenWhileLoadingAreAppliedOnceInOrder) {
    engines.Conditions().holdsLoading = true;
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    EXPECT_FALSE(plugin.CanPlay(player) || plugin.HasMetaData(player) || plugin.HasVideo(player) ||
                 plugin.IsBuffering(player));
    EXPECT_EQ(plugin.GetDuration(player), 0);
    EXPECT_EQ(plugin.GetTextureFormat(player), -1);
    EXPECT_EQ(plugin.GetTextureTimeStamp(player), INT64_MIN);
    EXPECT_EQ(plugin.GetTimeRanges(player, nullptr, 0, TimeRangeKind::Seekable), 0);

    // Nothing may reach the engine while it loads, not even during an update. The values are kept
    // and the last one wins, so of the two volumes only 0.5 is sent later.
    EXPECT_EQ(CommandsOf(player,
                         [&] {
                             plugin.SetCurrentTime(player, 1, true);
                             plugin.SetCurrentTime(player, 0, false);  // dropped
                             plugin.SetPlaybackRate(player, 2);
                             plugin.SetMuted(player, true);
                             plugin.SetBalance(player, -3);
                             plugin.SetVolume(player, 0.25f);
                             plugin.SetVolume(player, 0.5f);
                             player.RunFrame();
                         }),
              Commands());

    player.Engine().Change([](EngineConditions& engine) { engine.holdsLoading = false; });
    player.RunFrame();
    player.RunFrame();
    // The order is fixed and differs from that of the calls: volume comes first and the seek last.
    // The balance of -3 is clamped to -1. The list is taken after two updates, so a setting
    // applied twice would show.
    EXPECT_EQ(player.Engine().TakeCommands(),
              Commands({"SetVolume 0.5", "SetBalance -1", "SetMuted 1", "SetDefaultPlaybackRate 2",
                        "SetPlaybackRate 2", "Seek 1"}));
    EXPECT_EQ(plugin.GetPlaybackRate(player), 2);
    // One second at 40 milliseconds a frame is frame 25.
    EXPECT_EQ(player.FrameNumber(), 25);
}

TEST_P(TransportTest, SeeksAreClampedAndMadeWithoutLooping) {
    engines.Conditions().seekable = Ranges{{0.5, 1.5}};
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    // With 0.5 to 1.5 seekable, -4 becomes 0.5 and 9 becomes 1.5. Looping is switched off around a
    // seek and restored after it, but NaN is dropped before either happens, so it leaves no
    // commands.
    const struct {
        double seconds;
        bool isFast;
        bool loops;
        Commands commands;
    } cases[] = {
        {1, false, false, {"Seek 1"}},
        {-4, true, false, {"SeekApproximately 0.5"}},
        {9, false, true, {"SetLoop 0", "Seek 1.5", "SetLoop 1"}},
        {NAN, false, true, {}},
    };
    for (const auto& seek : cases) {
        // Called outside CommandsOf, which discards whatever this sends to the engine.
        plugin.SetLooping(player, seek.loops);
        EXPECT_EQ(CommandsOf(player, [&] { plugin.SetCurrentTime(player, seek.seconds, seek.isFast); }),
                  seek.commands);
    }
}

TEST_P(TransportTest, SeekingLastsUntilTheEndOfTheUpdateAfterItsCompletion) {
    engines.Conditions().holdsSeeking = true;
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    // Both seeks are outstanding while completion is held back, so a count of them would still be
    // at one after a single completion.
    player.Seek(0.5);
    player.Seek(1);
    EXPECT_TRUE(plugin.IsSeeking(player));

    player.Engine().Change([](EngineConditions& engine) { engine.holdsSeeking = false; });
    // The completion is in, but the state must hold through Update and be cleared by EndUpdate, so
    // that code running between the two still sees the seek.
    plugin.Update(player);
    EXPECT_TRUE(plugin.IsSeeking(player));
    plugin.EndUpdate(player);
    EXPECT_FALSE(plugin.IsSeeking(player)) << "one completion ends both seeks";
}

TEST_P(TransportTest, ARateSetAfterTheEndStepsOffItFirst) {
    const SteppedPlayer player(*this, GenerateNumberedClip({.frameCount = 3}), {.kind = GetParam()});
    plugin.Play(player);
    player.Step(3);
    ASSERT_TRUE(plugin.IsFinished(player));
    // At the end of the clip the step goes backward, whatever the new rate; it has to come before
    // the rate commands.
    EXPECT_EQ(CommandsOf(player, [&] { plugin.SetPlaybackRate(player, -1); }),
              Commands({"StepBackward", "SetDefaultPlaybackRate -1", "SetPlaybackRate -1"}));

    plugin.Play(player);
    // In reverse, 0.2 seconds is more than the three frames last, so playback finishes at time 0.
    // From there the step goes forward.
    player.Advance(0.2);
    ASSERT_TRUE(plugin.IsFinished(player));
    EXPECT_EQ(plugin.GetCurrentTime(player), 0);
    EXPECT_EQ(CommandsOf(player, [&] { plugin.SetPlaybackRate(player, 1); }).at(0), "StepForward");
}

TEST_P(TransportTest, TimeRangesAreCountedAlwaysAndWrittenWhenTheyFit) {
    using enum TimeRangeKind;
    const Ranges three = {{0, 0.25}, {0.5, 1}, {1.5, 2}};
    // Ranges go in as start and end and come out as start and duration, so 1.5 to 2 is written as
    // 1.5, 0.5. If they don't all fit, none is written, yet the count is still the full 3. Without
    // buffered ranges the percentage stands in: 25 percent of two seconds gives one range from 0
    // lasting 0.5, and 0 percent gives none.
    const struct {
        TimeRangeKind kind;
        Ranges ranges;
        int percent;
        int capacity;
        int count;
        std::vector<double> written;
    } cases[] = {
        {Buffered, three, 100, 3, 3, {0, 0.25, 0.5, 0.5, 1.5, 0.5}},
        {Buffered, three, 100, 2, 3, {}},
        {Buffered, three, 100, -1, 3, {}},
        {Buffered, {}, 25, 1, 1, {0, 0.5}},
        {Buffered, {}, 25, 0, 1, {}},
        {Buffered, {}, 0, 3, 0, {}},
        {Seekable, {{0.5, 1.25}}, 100, 3, 1, {0.5, 0.75}},
        {Seekable, three, 100, 0, 1, {}},
        {static_cast<TimeRangeKind>(2), three, 100, 3, 0, {}},
    };
    const SteppedPlayer player(*this, GenerateNumberedClip(), {.kind = GetParam()});
    for (const auto& query : cases) {
        SCOPED_TRACE(&query - cases);
        player.Engine().Change([&](EngineConditions& engine) {
            engine.seekable = engine.buffered = query.ranges;
            engine.bufferPercent = query.percent;
        });
        // One entry more than the largest capacity, filled with a start that no range has, so
        // entries left untouched can be told from written ones.
        std::vector<TimeRange> ranges(4, {-1, -1});
        EXPECT_EQ(plugin.GetTimeRanges(player, ranges.data(), query.capacity, query.kind), query.count);
        std::vector<double> written;
        for (const TimeRange& range : ranges) {
            if (range.start != -1) written.insert(written.end(), {range.start, range.duration});
        }
        EXPECT_EQ(written, query.written);
        // A null array only asks for the count, whatever capacity is given with it.
        EXPECT_EQ(plugin.GetTimeRanges(player, nullptr, 8, query.kind), query.count);
        EXPECT_EQ(plugin.GetBufferingProgress(player), query.percent / 100.0f);
    }
}

TEST_P(TransportTest, OnlyALiveStreamThatHasRunDryIsReloaded) {
    // A live stream is reloaded when it starves with its download ended, or when its buffered
    // ranges vanish, even if it is still downloading. Starving during a download is waited out,
    // and a stream that isn't live is left alone.
    const struct {
        const char* name;
        bool isLive;
        bool isDownloading;
        bool losesRanges;
        bool reloads;
    } cases[] = {
        {"stalled", true, false, false, true},
        {"ranges gone", true, true, true, true},
        {"still downloading", true, true, false, false},
        {"not live", false, false, false, false},
    };
    Recording recording = Record(clip);
    for (const auto& stall : cases) {
        SCOPED_TRACE(stall.name);
        recording.isLive = stall.isLive;
        const SteppedPlayer player(*this, recording, {.kind = GetParam()});
        EXPECT_EQ(std::isinf(plugin.GetDuration(player)), stall.isLive);
        plugin.Play(player);
        player.Step(4);
        player.Engine().Change([&](EngineConditions& engine) {
            engine.isDownloading = stall.isDownloading;
            if (stall.losesRanges) engine.buffered = Ranges();
            // With a percentage above zero, a range would still be reported although the list is
            // empty.
            engine.bufferPercent = 0;
        });
        // Starving is left out when the ranges vanish, so the two causes are tested apart.
        if (!stall.losesRanges) player.Engine().Starve();
        EXPECT_EQ(plugin.IsPlaybackStalled(player), !stall.losesRanges);
        EXPECT_EQ(plugin.IsBuffering(player), stall.isDownloading);
        EXPECT_EQ(CommandsOf(player, [&] { player.RunFrame(); }),
                  stall.reloads ? Commands({"Pause", "SetAutoPlay 1", "Load"}) : Commands());

        // Puts all conditions but the download back to their defaults, which ends the shortage
        // before the next update.
        player.Engine().Change(
            [&](EngineConditions& engine) { engine = {.isDownloading = stall.isDownloading}; });
        player.RunFrame();
        EXPECT_EQ(plugin.IsChangedTracks(player, TrackType::Video), stall.reloads);
        player.Step();
        // A reloaded stream starts over, so one step shows frame 1. The others go on from frame 4
        // to frame 5.
        EXPECT_EQ(player.FrameNumber(), stall.reloads ? 1 : 5);
        EXPECT_TRUE(plugin.HasMetaData(player));
        EXPECT_FALSE(plugin.IsPlaybackStalled(player));
    }
}

TEST_P(TransportTest, AReloadedLiveStreamPlaysOnAndIsReloadedAtItsNextStall) {
    Recording recording = Record(clip);
    recording.isLive = true;
    const SteppedPlayer player(*this, recording, {.kind = GetParam()});
    plugin.Play(player);
    for (int stall = 0; stall < 2; ++stall) {
        SCOPED_TRACE(stall);
        player.Step(2);
        player.Engine().Starve();
        EXPECT_EQ(CommandsOf(player, [&] { player.RunFrame(); }),
                  Commands({"Pause", "SetAutoPlay 1", "Load"}));
        // The Pause sent for the reload must not show: the player counts as playing throughout,
        // and the second round steps on without another Play.
        EXPECT_TRUE(plugin.IsPlaying(player));
        player.RunFrame();
        EXPECT_TRUE(plugin.HasMetaData(player));
    }
}

// Sound alone is never transferred, so nothing but the reload clears its stall; and a reloaded
// stream's buffer may stay empty for a while. Neither is a stall of the reloaded stream.
TEST_P(TransportTest, AReloadAnswersOneStallAndOnlyTheNextReloadsAgain) {
    const Recording both = Record(clip);
    Recording sound = both;
    sound.streams = {sound.Audio()};
    const struct {
        const char* name;
        Recording recording;
        bool losesRanges;
    } cases[] = {
        {"sound starved", sound, false},
        {"ranges gone", both, true},
    };
    const Commands reload = {"Pause", "SetAutoPlay 1", "Load"};
    // Taken by value because the table is const and isLive is set on the recording below.
    for (auto [name, recording, losesRanges] : cases) {
        SCOPED_TRACE(name);
        recording.isLive = true;
        const SteppedPlayer player(*this, recording, {.kind = GetParam()});
        plugin.Play(player);
        // Moves the clock itself, in four updates 0.04 seconds apart, which also serves the
        // recording that has no video frames.
        const auto playOn = [&] {
            for (int frame = 0; frame < 4; ++frame) {
                player.Engine().AdvanceClock(0.04);
                player.RunFrame();
            }
        };
        const auto runDry = [&] {
            if (losesRanges) {
                player.Engine().Change([](EngineConditions& engine) {
                    engine.buffered = Ranges();
                    engine.bufferPercent = 0;
                });
            } else {
                player.Engine().Starve();
            }
        };
        playOn();
        runDry();
        EXPECT_EQ(CommandsOf(player, [&] { player.RunFrame(); }), reload);
        // In the second case the ranges are still empty during these four updates, so emptiness
        // alone must not set off another reload.
        EXPECT_EQ(CommandsOf(player, playOn), Commands()) << "reloaded again without a new stall";
        EXPECT_TRUE(plugin.HasMetaData(player) && plugin.IsPlaying(player));
        EXPECT_FALSE(plugin.IsPlaybackStalled(player));

        // The ranges have to come back and be seen by an update before losing them counts as a new
        // stall.
        if (losesRanges) {
            player.Engine().Change([](EngineConditions& engine) { engine.buffered = Ranges{{0, 1}}; });
            playOn();
        }
        runDry();
        EXPECT_EQ(CommandsOf(player, [&] { player.RunFrame(); }), reload);
    }
}

// TEST_P only defines the tests; this line runs each of them once for either kind of player.
INSTANTIATE_FOR_EITHER_PLAYER(TransportTest);

}  // namespace
}  // namespace Pelora::Testing
