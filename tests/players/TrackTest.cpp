/*
 * Checks how the plugin lists audio, video and text tracks, switches between them and reports
 * changes in them and in the text cues. The tests alter a recorded clip or add text tracks to the
 * test engine, open a SteppedPlayer on it and drive the updates by hand, so a change becomes
 * visible at a known RunFrame or Seek. Audio and video tracks are selected by their place among
 * their kind, text tracks by their id. ListTracks turns the plugin's answers into strings, which
 * the tests compare before and after a selection.
 */
#include "tests/players/PlayerTest.h"

namespace Pelora::Testing {
namespace {

class TrackTest : public PlayerTest {
protected:
    // Each as "id name language", starred when active.
    std::vector<std::wstring> ListTracks(PlayerHandle player, TrackType type) const {
        std::vector<std::wstring> tracks;
        int32_t id = 0;
        bool isActive = false;
        // Room for eight characters and the terminator, so the longer "Commentary" comes back cut
        // to "Commenta".
        wchar_t name[9];
        wchar_t language[8];
        // The size of the list is the next index to ask for, so the loop ends at the first index
        // that is refused, which must then equal the track count.
        while (plugin.GetTrackInfo(player, type, static_cast<int32_t>(tracks.size()), &id, &isActive, name,
                                   std::size(name), language, std::size(language)))
            tracks.push_back(std::to_wstring(id) + L" " + name + L" " + language + (isActive ? L"*" : L""));
        EXPECT_EQ(plugin.GetTrackCount(player, type), std::ssize(tracks));
        EXPECT_FALSE(plugin.GetTrackInfo(player, type, -1, &id, &isActive, nullptr, 0, nullptr, 0));
        return tracks;
    }
};

using Tracks = std::vector<std::wstring>;

TEST_F(TrackTest, StreamsAreListedAndSelectedByTheirPlaceAmongTheirKind) {
    Recording recording = Record(clip);
    RecordedStream commentary = recording.Audio();
    commentary.name = L"Commentary";
    commentary.language = L"fr";
    // The second angle runs ten frames ahead.
    RecordedStream angle = recording.Video();
    // Going upwards, each sample is read before it is itself overwritten. Samples 0 to 39 get the
    // pictures of 10 to 49 and keep their own times; the last ten stay as they were.
    for (size_t index = 0; index < 40; ++index) angle.samples[index].data = angle.samples[index + 10].data;
    angle.name = L"Angle";
    // The kinds are interleaved so that a track's index differs from its stream's: audio track 1
    // is stream 2, and video track 1 is stream 3. The selections below are in stream order.
    recording.streams = {recording.Audio(), recording.Video(), commentary, angle};
    const SteppedPlayer player(*this, recording);
    EXPECT_EQ(ListTracks(player, TrackType::Video), Tracks({L"0  *", L"1 Angle "}));
    EXPECT_EQ(ListTracks(player, TrackType::Audio), Tracks({L"0  *", L"1 Commenta fr"}));
    EXPECT_EQ(ListTracks(player, static_cast<TrackType>(3)), Tracks());

    // The cases build on one another. Audio 1 turns stream 0 off and stream 2 on and leaves the
    // video alone; asking for it again returns false. Both -2 and 2 are out of range and change
    // nothing, while -1 is valid and turns all audio off.
    const struct {
        int index;
        bool succeeds;
        std::vector<bool> selection;
    } cases[] = {
        {1, true, {false, true, true, false}},   {1, false, {false, true, true, false}},  // nothing changes
        {-2, false, {false, true, true, false}}, {2, false, {false, true, true, false}},
        {-1, true, {false, true, false, false}}, {0, true, {true, true, false, false}},
    };
    for (const auto& [index, succeeds, selection] : cases) {
        EXPECT_EQ(plugin.SetActiveTrack(player, TrackType::Audio, index), succeeds) << index;
        EXPECT_EQ(player.Engine().Settings().selection, selection) << index;
    }

    // While paused the other angle shows at once, although its frame has the same time.
    player.Engine().TakeCommands();
    EXPECT_TRUE(plugin.SetActiveTrack(player, TrackType::Video, 1));
    EXPECT_EQ(player.Engine().TakeCommands(),
              Commands({"ApplyStreamSelections", "StepBackward", "Play", "Pause"}));
    player.RunFrame();
    // The clock has not moved from the start, where the second angle carries the picture of frame
    // 10.
    EXPECT_EQ(player.FrameNumber(), 10);
    EXPECT_EQ(ListTracks(player, TrackType::Video), Tracks({L"0  ", L"1 Angle *"}));
    EXPECT_FALSE(plugin.IsPlaying(player));
}

TEST_F(TrackTest, MetadataArrivesInOneUpdate) {
    Recording both = Record(clip);
    Recording sound = both;
    sound.streams = {both.Audio()};
    const auto withRate = [&](UINT64 numerator, UINT64 denominator) {
        Recording silent = both;
        silent.streams = {both.Video()};
        // The media type is replaced by a copy before its rate is set, so that the change stays
        // out of the recording that the other cases use.
        silent.Video().type = CopyType(both.Video().type.Get());
        // The attribute holds the numerator in the upper 32 bits and the denominator in the lower,
        // so 25 and 2 make 12.5 frames a second. A denominator of zero has to be reported as a
        // rate of 0.
        silent.Video().type->SetUINT64(MF_MT_FRAME_RATE, numerator << 32 | denominator);
        return silent;
    };
    const struct {
        Recording recording;
        std::tuple<int, int, float, int, int> sizeRateAndTracks;
    } cases[] = {
        {both, {160, 96, 25, 1, 1}},
        {sound, {0, 0, 0, 0, 1}},
        {withRate(25, 2), {160, 96, 12.5f, 1, 0}},
        {withRate(25, 0), {160, 96, 0, 1, 0}},
        {withRate(0, 0), {160, 96, 0, 1, 0}},
    };
    // Set before any player opens, so each one starts without metadata. Loading is then released
    // on the engine itself, and the plugin must not show the result until the next update.
    engines.Conditions().holdsLoading = true;
    for (const auto& media : cases) {
        SCOPED_TRACE(&media - cases);
        const SteppedPlayer player(*this, media.recording);
        player.Engine().Change([](EngineConditions& engine) { engine.holdsLoading = false; });
        EXPECT_FALSE(plugin.HasMetaData(player));
        player.RunFrame();
        EXPECT_TRUE(plugin.HasMetaData(player) && plugin.IsChangedTracks(player, TrackType::Audio));

        AssetInfo asset{};
        plugin.GetAssetInfo(player, &asset);
        EXPECT_EQ(std::tie(asset.width, asset.height, asset.frameRate, asset.videoTrackCount,
                           asset.audioTrackCount),
                  media.sizeRateAndTracks);
        EXPECT_NEAR(asset.duration, 2, 0.05);
        EXPECT_EQ(asset.bufferedRangeCount + asset.seekableRangeCount, 2);
        player.RunFrame();
        // The change is reported for one update only.
        EXPECT_FALSE(plugin.IsChangedTracks(player, TrackType::Audio));
    }
}

TEST_F(TrackTest, TextTracksAreListedByPlaceAndSelectedById) {
    const SteppedPlayer player(*this, clip);
    player.Engine().AddTextTrack({.id = 7, .label = L"English", .language = L"en", .isActive = true});
    player.Engine().AddTextTrack({.id = 1, .label = L"Deutsch", .language = L"de"});
    // The two values differ in bit 0x40000 alone, which is set after the first update and gone
    // after the second, with nothing done in between.
    for (const uint64_t flags : {0x70100, 0x30100}) {
        player.RunFrame();
        PlayerState state{};
        plugin.GetPlayerState(player, &state);
        EXPECT_EQ(state.flags, flags);
    }

    // Id 0 is refused although there is a track at place 0. Selecting 1 turns 7 off, and selecting
    // it again still succeeds, unlike a repeated audio selection. With -1 no text track stays
    // active.
    const struct {
        int id;
        bool succeeds;
        Tracks tracks;
    } cases[] = {
        {0, false, {L"7 English en*", L"1 Deutsch de"}},
        {1, true, {L"7 English en", L"1 Deutsch de*"}},
        {1, true, {L"7 English en", L"1 Deutsch de*"}},
        {-1, true, {L"7 English en", L"1 Deutsch de"}},
    };
    for (const auto& [id, succeeds, tracks] : cases) {
        EXPECT_EQ(plugin.SetActiveTrack(player, TrackType::Text, id), succeeds) << id;
        EXPECT_EQ(ListTracks(player, TrackType::Text), tracks) << id;
    }

    // The remaining track moves up to place 0 but keeps its id of 1.
    player.Engine().RemoveTextTrack(7);
    player.RunFrame();
    EXPECT_TRUE(plugin.IsChangedTracks(player, TrackType::Text));
    EXPECT_EQ(ListTracks(player, TrackType::Text), Tracks({L"1 Deutsch de"}));

    // Support has to be turned off before the source is opened. Even -1, which succeeds above, is
    // then refused.
    const SteppedPlayer without(*this, clip, {.beforeOpen = [&](PlayerHandle handle) {
        plugin.SetTextTrackSupportEnabled(handle, false);
    }});
    without.Engine().AddTextTrack({.id = 7});
    without.RunFrame();
    EXPECT_EQ(ListTracks(without, TrackType::Text), Tracks());
    EXPECT_FALSE(plugin.IsChangedTracks(without, TrackType::Text) ||
                 plugin.SetActiveTrack(without, TrackType::Text, -1));
}

TEST_F(TrackTest, ACueHoldsFromTheUpdateThatAnnouncesItToTheOneThatEndsIt) {
    const SteppedPlayer player(*this, clip);
    // The lines of a cue are joined by "\n\r", in that order, and the cue's extra data is left out
    // when it has lines.
    player.Engine().AddTextTrack(
        {.id = 1,
         .isActive = true,
         .cues = {{0.2, 0.6, {L"One", L"two"}, L"ignored"}, {0.6, 0.8, {L"Three"}}}});
    // Cues of this track have no lines, so the data is given as the text. The last cue has neither
    // and reads as no cue at all.
    player.Engine().AddTextTrack({.id = 2,
                                  .kind = MF_TIMED_TEXT_TRACK_KIND_METADATA,
                                  .isActive = true,
                                  .cues = {{1, 1.2, {}, L"id=4"}, {1.2, 1.4}}});
    // Each change is relative to the row before, so the order matters: 0.5 is still inside the cue
    // seen at 0.3 and reports none, while 0.9 reports one because "Three" has ended.
    const struct {
        double seconds;
        bool isChanged;
        const wchar_t* cue;
    } cases[] = {
        {0.1, false, nullptr}, {0.3, true, L"One\n\rtwo"}, {0.5, false, L"One\n\rtwo"}, {0.7, true, L"Three"},
        {0.9, true, nullptr},  {1.1, true, L"id=4"},       {1.3, true, nullptr},
    };
    for (const auto& [seconds, isChanged, cue] : cases) {
        player.Seek(seconds);
        EXPECT_EQ(plugin.IsChangedTextCue(player), isChanged) << seconds;
        EXPECT_STREQ(plugin.GetCurrentTextCue(player), cue) << seconds;
    }
}

}  // namespace
}  // namespace Pelora::Testing
