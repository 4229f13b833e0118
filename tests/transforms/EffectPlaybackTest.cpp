// The delay, the stereo strip and spatial audio, through the exports of the shipped DLL.

#include "tests/host/SteppedPlayer.h"
#include "tests/standins/audio360/Audio360StandIn.h"
#include "tests/support/TestMedia.h"
#include "tests/transforms/TestSound.h"
#include "tests/transforms/TransformDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace Pelora::Testing {
namespace {

using Calls = std::vector<std::string>;

class EffectPlayback : public testing::Test, protected StandInRig {};

std::string GenerateClipWithSound() {
    return GenerateNumberedClip({.audioOptions = "-c:a aac"});
}

// Two seconds of video with four channels of Opus.
Recording RecordSpatialClip() {
    Recording recording = Record(GenerateNumberedClip());
    RecordedStream& audio = recording.streams.emplace_back(RecordedStream{{MakeOpusType(4)}});
    for (int64_t packet = 0; packet < 100; ++packet)
        audio.samples.push_back({packet * 200'000, 200'000, {7}});
    return recording;
}

TEST_F(EffectPlayback, TheDelayMovesSampleTimesAndCanChangeWhilePlaying) {
    const SteppedPlayer player(*this, TestSound("s16le", 2).Repeat(3),
                               {.beforeOpen = [&](PlayerHandle opening) {
                                   // Audio already runs through the transforms while the file
                                   // opens, so the delay has to be in place by then for the first
                                   // packets to carry it.
                                   plugin.SetAudioDelayEnabled(opening, true, false, 0.25);
                               }});
    plugin.Play(player);
    const struct {
        bool enabled;
        double seconds;
        int64_t wantedHns;
    } steps[] = {{true, 0.25, 2'500'000}, {true, -0.125, -1'250'000}, {false, -0.125, 0}};
    // The time without any delay, summed from the packet durations across the steps. A packet lost
    // or repeated at a change would put the later times out.
    int64_t sourceTimeHns = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        plugin.SetAudioDelayEnabled(player, step.enabled, false, step.seconds);
        player.Advance(0.5);
        const std::vector<AudioPacket> packets = player.Engine().TakeAudioOutput();
        // It takes a second packet to show that the mark is not on every one.
        ASSERT_GT(packets.size(), 1u);
        for (const AudioPacket& packet : packets) {
            // At -0.125 s, a packet due at 5,000,000 has to come at 3,750,000.
            EXPECT_EQ(packet.timeHns, sourceTimeHns + step.wantedHns);
            // Comparing addresses picks out the first packet after the change. The last step
            // counts as a change too: the value stays at -0.125, but the delay is switched off.
            EXPECT_EQ(packet.isDiscontinuity, &packet == &packets.front());
            sourceTimeHns += packet.durationHns;
        }
    }
}

// Six frames at 25 a second are 6 * 400,000 = 2,400,000. With software decoding, or without
// buffering, the automatic delay is zero.
TEST_F(EffectPlayback, TheAutomaticDelayIsSixFramesOfABufferingHardwarePlayer) {
    const struct {
        PlayerKind kind;
        bool buffersFrames;
        int64_t wantedHns;
    } cases[] = {{PlayerKind::Hardware, true, 2'400'000},
                 {PlayerKind::Hardware, false, 0},
                 {PlayerKind::Software, true, 0}};
    // An encoded clip need not begin at zero, so the delay is measured from the time of its first
    // recorded sample.
    const int64_t firstTimeHns = Record(GenerateClipWithSound()).Audio().samples.at(0).timeHns;
    for (const auto& c : cases) {
        const SteppedPlayer player(*this, GenerateClipWithSound(),
                                   {.kind = c.kind, .beforeOpen = [&](PlayerHandle opening) {
                                        plugin.SetFrameBufferingEnabled(opening, c.buffersFrames, false);
                                        // The 9 seconds must be ignored while the delay is
                                        // automatic; if used, they would add 90,000,000.
                                        plugin.SetAudioDelayEnabled(opening, true, true, 9);
                                    }});
        EXPECT_EQ(player.Engine().TakeAudioOutput().at(0).timeHns, firstTimeHns + c.wantedHns) << &c - cases;
    }
}

// NotReported stands for a layout that is neither packed nor a base view, for no layout at all,
// and for detection switched off. A base view does get an answer, which is None.
TEST_F(EffectPlayback, StereoPackingIsReportedAndStripped) {
    const struct {
        std::optional<UINT32> format;
        bool detects;
        StereoPacking wanted;
    } cases[] = {
        {MFVideo3DSampleFormat_Packed_LeftRight, true, StereoPacking::LeftRight},
        {MFVideo3DSampleFormat_Packed_TopBottom, true, StereoPacking::TopBottom},
        {MFVideo3DSampleFormat_BaseView, true, StereoPacking::None},
        {MFVideo3DSampleFormat_MultiView, true, StereoPacking::NotReported},
        {std::nullopt, true, StereoPacking::NotReported},
        {MFVideo3DSampleFormat_Packed_LeftRight, false, StereoPacking::NotReported},
    };
    const Recording flat = Record(GenerateNumberedClip());
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Recording recording = flat;
        ComPtr<IMFMediaType>& type = recording.Video().type;
        // Copying a ComPtr copies just the pointer. Without a type of its own, a case would write
        // its layout into the shared one, and the case without a format would find one there.
        type = CopyType(type.Get());
        if (c.format) SetNumbers(type.Get(), {{MF_MT_VIDEO_3D, TRUE}, {MF_MT_VIDEO_3D_FORMAT, *c.format}});
        const SteppedPlayer player(*this, recording, {.beforeOpen = [&](PlayerHandle opening) {
            plugin.SetStereoDetectEnabled(opening, c.detects);
        }});
        EXPECT_EQ(plugin.GetStereoPacking(player), c.wanted);
        const VideoFrame frame = player.Engine().Frame();
        // With detection on, the 3D mark must be gone from the type and the sample; with it off,
        // the mark has to reach the engine.
        EXPECT_EQ(ReadNumber(frame.type.Get(), MF_MT_VIDEO_3D), !c.detects);
        EXPECT_EQ(ReadNumber(frame.sample.Get(), MFSampleExtension_3DVideo), !c.detects);
        EXPECT_EQ(player.FrameNumber(), 0);
    }
}

TEST_F(EffectPlayback, SettingsReachTheSpatialiserBeforeAndAfterTheStreamStarts) {
    Audio360StandIn& library = Audio360StandIn::Load();
    // 29 names no layout, so the choice falls to the mode that the host sets below.
    library.channelMap = 29;
    // The library may answer that it is still at work, which is no failure.
    library.creationResult = 1;
    library.startResult = 1;
    // Loading is held back so that the settings come before any sound and have to be kept until
    // the stream starts.
    engines.Conditions().holdsLoading = true;
    SteppedPlayer player(*this, RecordSpatialClip(), {.audioOutput = AudioOutputMode::Audio360});
    // A mode that names no layout is no choice.
    plugin.SetAudioChannelMode(player, -1);
    plugin.SetAudioChannelMode(player, 11);
    plugin.SetVolume(player, 0.5f);
    plugin.SetHeadOrientation(player, 1, 2, 3, 4);
    plugin.SetAudioFocusEnabled(player, true);
    plugin.SetAudioFocusProps(player, -12, 90);
    plugin.SetAudioFocusRotation(player, 5, 6, 7, 8);
    player.Engine().Change([](EngineConditions& conditions) { conditions.holdsLoading = false; });
    player.RunFrame();
    const Calls calls = library.TakeCalls();
    // The settings come before the packet, so that no sound is queued without them. 23040 is room
    // for 5,760 frames, the longest Opus packet at 48 kHz, in four channels; 3840 is the 960
    // frames of this one. The 11 is the host's mode, which shows that -1 did not take its place.
    const Calls beforeFirstSound = {
        "SetListenerOrientation 1 2 3 4", "EnableFocus 1 1", "SetOffFocusLevel -12", "SetFocusWidth 90",
        "SetFocusOrientation 5 6 7 8",    "Decode 1 23040",  "QueueSize 11",         "Enqueue 7 3840 11"};
    // Looked for as an unbroken run within the log, since the library is also called before and
    // after it.
    EXPECT_FALSE(std::ranges::search(calls, beforeFirstSound).empty()) << testing::PrintToString(calls);
    EXPECT_EQ(calls.back(), "SetVolume 0.5 0 0");

    plugin.SetMuted(player, true);
    plugin.SetVolume(player, 0.25f);
    plugin.SetMuted(player, false);
    plugin.SetHeadOrientation(player, 4, 3, 2, 1);
    // A volume set while muted goes out as 0 but is remembered, and unmuting sends the 0.25. No
    // frame is run in between: once the stream is on, these settings reach the library within the
    // call.
    EXPECT_EQ(library.TakeCalls(), (Calls{"SetVolume 0 0 0", "SetVolume 0 0 0", "SetVolume 0.25 0 0",
                                          "SetListenerOrientation 4 3 2 1"}));

    // The system's resampler follows the spatialiser, and gets only silence.
    EXPECT_EQ(player.Engine().Attachments().audioEffects.size(), 2u);
    const Bytes output = player.Engine().TakeAudioOutput().at(1).data;
    EXPECT_TRUE(output == Bytes(output.size()));
    // Closed by hand, so that leftover objects can be counted before the test ends.
    player.Close();
    EXPECT_EQ(library.liveObjectCount, 0);
    EXPECT_EQ(library.TakeMisuses(), Calls());
}

TEST_F(EffectPlayback, TheVideoPlaysOnWhenTheSpatialiserCannotStart) {
    Audio360StandIn& library = Audio360StandIn::Load();
    // A negative result is a failure, unlike the 1 in the test above.
    library.startResult = -1;
    const SteppedPlayer player(*this, RecordSpatialClip(), {.audioOutput = AudioOutputMode::Audio360});
    plugin.Play(player);
    player.Step(3);
    EXPECT_EQ(player.FrameNumber(), 3);
    const Calls calls = library.TakeCalls();
    EXPECT_TRUE(std::ranges::count(calls, "Start") != 0) << testing::PrintToString(calls);
    EXPECT_FALSE(std::ranges::count(calls, "Play") != 0) << testing::PrintToString(calls);
    // The player is still open here, so the objects were let go at the failure and not at closing.
    EXPECT_EQ(library.liveObjectCount, 0);
    EXPECT_EQ(library.TakeMisuses(), Calls());
}

TEST_F(EffectPlayback, TheVideoPlaysWithoutTheSpatialiser) {
    const SteppedPlayer player(*this, GenerateClipWithSound(), {.audioOutput = AudioOutputMode::Audio360});
    // This test does not load the library itself, and without it the player adds no audio effect
    // at all, not even the resampler.
    EXPECT_TRUE(player.Engine().Attachments().audioEffects.empty());
    plugin.SetHeadOrientation(player, 0, 0, 0, 1);
    plugin.Play(player);
    player.Step(3);
    EXPECT_EQ(player.FrameNumber(), 3);
}

TEST(Audio360Library, IsFoundBesideThePluginUnlessSupportIsOff) {
    const std::filesystem::path folder = ToWindowsPath(TemporaryPath("plugins"));
    std::filesystem::create_directory(folder);
    std::filesystem::copy(ToWindowsPath(Audio360StandIn::Path()), folder);
    std::filesystem::copy(ToWindowsPath(BuildPath("bin/PeloraVideo.dll")), folder);
    // The rig asks for the plugin by its bare name, and so gets this copy.
    ASSERT_TRUE(LoadLibraryW((folder / "PeloraVideo.dll").c_str()));
    // Made here and not by a fixture: a rig set up before the load above could not get this copy.
    StandInRig rig;
    // Off has to come first, since a library that was loaded once may stay in the process and
    // would then seem to be loaded with support off.
    for (const bool isSupported : {false, true}) {
        const SteppedPlayer player(
            rig, GenerateClipWithSound(),
            {.audioOutput = AudioOutputMode::Audio360, .beforeOpen = [&](PlayerHandle opening) {
                 rig.plugin.SetFacebookAudio360SupportEnabled(opening, isSupported);
             }});
        // GetModuleHandleW finds a library only if it is already loaded, so the check does not
        // load it itself.
        EXPECT_EQ(GetModuleHandleW(L"Audio360.dll") != nullptr, isSupported);
        EXPECT_EQ(player.Engine().Attachments().audioEffects.size(), isSupported ? 2u : 0u);
        EXPECT_EQ(player.FrameNumber(), 0);
    }
}

}  // namespace
}  // namespace Pelora::Testing
