/*
 * Drives the plugin's track functions against a scripted runtime whose clip has two video, two
 * audio and four metadata tracks. SetUp writes the script before it opens the clip, and the tests
 * then select tracks, seek and read back what the plugin reports. Changes of tracks and cues show
 * up with an engine frame, so the tests call Update before they read those flags. The record kept
 * by the fake runtime tells how many cue events were raised.
 */
#include "tests/winrt/PlayerFixture.h"

namespace Pelora::Testing {
namespace {

using Info = std::tuple<int32_t, bool, std::wstring, std::wstring>;
using Cue = std::pair<bool, std::wstring>;

class WinRTTracks : public PlayerFixture {
protected:
    void SetUp() override {
        // The first track has a rate of 25 / 2 = 12.5 frames a second. The second names only a
        // numerator, and its rate is expected to be reported as 0.
        script.Set(&RuntimeScript::videoTracks, {{.name = L"Main",
                                                  .bitrate = 900,
                                                  .width = 160,
                                                  .height = 96,
                                                  .frameRateNumerator = 25,
                                                  .frameRateDenominator = 2},
                                                 {.frameRateNumerator = 25}});
        // The first track is left blank, so the details expected further down can only come from
        // index 1.
        script.Set(&RuntimeScript::audioTracks, {{},
                                                 {.name = L"Dubbed sound",
                                                  .language = L"de",
                                                  .bitrate = 128,
                                                  .channelCount = 6,
                                                  .sampleRate = 48000,
                                                  .bitsPerSample = 16}});
        // Chapter and data tracks are mixed in with the text, so the text tracks at index 0 and 1
        // have the ids 1 and 3. The English cues repeat the same lines at 0.25 and 0.5 and are
        // empty at 0.75, which tells a new cue from a changed text.
        script.Set(&RuntimeScript::metadataTracks,
                   {{.kind = TimedMetadataKind::Chapter},
                    {L"English",
                     L"en",
                     TimedMetadataKind::Subtitle,
                     {{0.25, {L"one", L"two"}}, {0.5, {L"one", L"two"}}, {0.75, {}}}},
                    {.kind = TimedMetadataKind::Data},
                    {L"French", L"fr", TimedMetadataKind::Caption, {{0.25, {L"un"}}}}});
        ASSERT_TRUE(OpenClip());
    }

    // Names are cut to seven characters.
    std::optional<Info> Describe(TrackType type, int32_t index) {
        int32_t id = -1;
        bool active = false;
        // The old content would show up in the result if the plugin reported success without
        // writing the strings.
        wchar_t name[8] = L"stale";
        wchar_t language[8] = L"stale";
        // The size of 8 includes the terminator, so "Dubbed sound" comes back as "Dubbed " with
        // its trailing space.
        if (!plugin.GetTrackInfo(player, type, index, &id, &active, name, 8, language, 8))
            return std::nullopt;
        return Info(id, active, name, language);
    }

    // Whether the cue changed with this engine frame, and its text.
    Cue UpdateCue() {
        // The flag belongs to the latest frame, so the update has to come before both reads.
        plugin.Update(player);
        const wchar_t* text = plugin.GetCurrentTextCue(player);
        return {plugin.IsChangedTextCue(player), text ? text : L"null"};
    }
};

TEST_F(WinRTTracks, ListsTracksAndFlagsTheChangeForOneFrame) {
    // The first frame after the open reports the change and the second no longer does, while the
    // counts stay the same.
    for (const bool isChanged : {true, false}) {
        plugin.Update(player);
        for (const int type : {0, 1, 2, 3}) {
            // Type 3 lies beyond the known types and has to yield no change and no tracks.
            EXPECT_EQ(plugin.IsChangedTracks(player, TrackType(type)), isChanged && type < 3);
            EXPECT_EQ(plugin.GetTrackCount(player, TrackType(type)), type < 3 ? 2 : 0);
            EXPECT_FALSE(Describe(TrackType(type), -1) || Describe(TrackType(type), 2));
        }
    }
    EXPECT_EQ(Describe(TrackType::Video, 0), Info(0, true, L"Main", L""));
    EXPECT_EQ(Describe(TrackType::Audio, 1), Info(1, false, L"Dubbed ", L"de"));
    EXPECT_EQ(Describe(TrackType::Text, 0), Info(1, false, L"English", L"en"));
    EXPECT_EQ(Describe(TrackType::Text, 1), Info(3, false, L"French", L"fr"));
}

TEST_F(WinRTTracks, SelectsVideoAndAudioTracksAndDescribesTheirEncoding) {
    VideoTrackInfo video{};
    ASSERT_TRUE(plugin.GetActiveVideoTrackInfo(player, &video));
    EXPECT_EQ(std::tie(video.index, video.width, video.height, video.frameRate, video.bitrate),
              std::tuple(0, 160, 96, 12.5f, 900));

    for (const TrackType type : {TrackType::Video, TrackType::Audio}) {
        EXPECT_TRUE(plugin.SetActiveTrack(player, type, 1));
        // Indexes just outside the list are refused, and the checks below show that track 1 stays
        // active after that.
        EXPECT_FALSE(plugin.SetActiveTrack(player, type, 2) || plugin.SetActiveTrack(player, type, -1));
    }
    ASSERT_TRUE(plugin.GetActiveVideoTrackInfo(player, &video));
    EXPECT_EQ(std::tie(video.index, video.frameRate), std::tuple(1, 0.0f));
    AudioTrackInfo audio{};
    ASSERT_TRUE(plugin.GetActiveAudioTrackInfo(player, &audio));
    EXPECT_EQ(std::tie(audio.index, audio.channelCount, audio.sampleRate, audio.bitsPerSample, audio.bitrate),
              std::tuple(1, 6, 48000, 16, 128));

    script.Set(&RuntimeScript::audioTracks, {});
    ASSERT_TRUE(OpenClip());
    EXPECT_FALSE(plugin.GetActiveAudioTrackInfo(player, &audio));
    // The failed call leaves the structure alone, so the six channels of the earlier clip are
    // still there.
    EXPECT_EQ(audio.channelCount, 6);
    plugin.Update(player);
    EXPECT_TRUE(plugin.IsChangedTracks(player, TrackType::Video));
}

TEST_F(WinRTTracks, ShowsTheCuesOfTheSelectedTextTrack) {
    // Each step selects a track by id, seeks, and names the cue expected after one frame. Going
    // from 0.25 to 0.5 on track 1 changes nothing, since the text is the same; the empty cue at
    // 0.75 changes it to null.
    const struct {
        int32_t id;
        double seconds;
        Cue cue;
    } steps[] = {{-1, 0.25, {false, L"null"}}, {1, 0.25, {true, L"one\ntwo"}}, {1, 0.5, {false, L"one\ntwo"}},
                 {1, 0.75, {true, L"null"}},   {3, 0.25, {true, L"un"}},       {3, 1, {false, L"un"}},
                 {-1, 0.25, {true, L"null"}},  {3, 0.25, {true, L"un"}}};
    int32_t selected = -1;
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        // Selects only when the id differs from the step before, so the three steps on track 1
        // share one selection and the first step makes none.
        if (std::exchange(selected, step.id) != step.id)
            ASSERT_TRUE(plugin.SetActiveTrack(player, TrackType::Text, step.id));
        SeekAndWait(step.seconds);
        EXPECT_EQ(UpdateCue(), step.cue);
        EXPECT_EQ(std::get<bool>(*Describe(TrackType::Text, 1)), selected == 3);
    }
    // Counted from zero, steps 1, 2, 3, 4 and 7 land on a cue of the selected track. Steps 0 and 6
    // have no track selected, and step 5 seeks to 1 s, where track 3 has no cue.
    EXPECT_EQ(record.Get(&RuntimeRecord::cueEventCount), 5) << "a deselected track still raises cues";

    EXPECT_FALSE(plugin.SetActiveTrack(player, TrackType::Text, 0)) << "chapters are no text";
    // Unlike a refused video or audio index, a refused text id still drops the selection; track 3
    // was active until then.
    EXPECT_FALSE(std::get<bool>(*Describe(TrackType::Text, 1)));
    plugin.CloseMedia(player);
    // Closing clears the text at once, but the change is flagged only with the next update.
    EXPECT_EQ(plugin.GetCurrentTextCue(player), nullptr);
    EXPECT_EQ(UpdateCue(), Cue(true, L"null"));
}

TEST_F(WinRTTracks, ALateCueOfADeselectedTrackIsDropped) {
    std::atomic<bool> isDeselected = false;
    // Keeps the cue event back until the track is deselected, which forces the order that would
    // otherwise depend on thread timing.
    HoldAt(RuntimeStep::CueEvent, [&] { return isDeselected.load(); });
    plugin.SetActiveTrack(player, TrackType::Text, 3);
    plugin.Play(player);
    ASSERT_TRUE(WaitUntil([&] { return wasHeld.load(); }));
    isDeselected = plugin.SetActiveTrack(player, TrackType::Text, -1);
    // The event has to have been raised before the cue is read, or the test would pass without
    // having met the late event.
    ASSERT_TRUE(WaitUntil([&] { return record.Get(&RuntimeRecord::cueEventCount) > 0; }));
    EXPECT_EQ(UpdateCue(), Cue(false, L"null"));
}

}  // namespace
}  // namespace Pelora::Testing
