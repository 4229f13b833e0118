/*
 * Drives a player through the plugin and checks the effect elsewhere: in the DirectShow graph, in
 * the scripted source or in the player's own answers. The volume and filter tests open generated
 * media and look into the last file graph. The track and duration tests open a ScriptedFile, whose
 * state they read or change while the player is open.
 */
#include "platform/MediaTime.h"
#include "tests/directshow/PlayerTest.h"

namespace Pelora::Testing {
namespace {

class PlayerControls : public PlayerTest {
protected:
    PlayerControls() { WatchGraphs(); }

    static LONG Volume() {
        LONG level = 1;
        QueryAs<IBasicAudio>(LastFileGraph())->get_Volume(&level);
        return level;
    }

    static ComPtr<IBaseFilter> FindFilter(const wchar_t* name) {
        ComPtr<IBaseFilter> filter;
        LastFileGraph()->FindFilterByName(name, &filter);
        return filter;
    }
};

TEST_F(PlayerControls, VolumeAndBalanceReachTheGraphAndMutingOutlastsAnOpen) {
    ASSERT_TRUE(Open(GenerateWave(), {.audioDeviceName = L"No such device"}));
    // Levels are hundredths of a decibel: 0.5 gives 2000 * log10(0.5) = -602. A volume above 1
    // stops at 0; a negative one and 1e-9, which would come to -18000, stop at -10000.
    for (const auto& [volume, level] : {std::pair(0.5f, -602), {2.0f, 0}, {-1.0f, -10000}, {1e-9f, -10000}}) {
        plugin_.SetVolume(player_, volume);
        EXPECT_EQ(Volume(), level);
    }
    // Half balance is 10000 - 602 = 9398 with the sign of the side, and -3 is held at -10000.
    for (const auto& [balance, level] : {std::pair(0.5f, 9398), {-0.5f, -9398}, {0.0f, 0}, {-3.0f, -10000}}) {
        plugin_.SetBalance(player_, balance);
        LONG applied = 1;
        QueryAs<IBasicAudio>(LastFileGraph())->get_Balance(&applied);
        EXPECT_EQ(applied, level);
    }

    plugin_.SetMuted(player_, true);
    // A volume set while muted is kept but not applied: it outlasts the open on the same handle
    // and comes out as -602 once the mute is lifted.
    plugin_.SetVolume(player_, 0.5f);
    EXPECT_EQ(Volume(), -10000);
    ASSERT_EQ(plugin_.EndOpenSource(player_, ToWindowsPath(GenerateWave()).c_str()), player_);
    EXPECT_EQ(Volume(), -10000);
    plugin_.SetMuted(player_, false);
    EXPECT_EQ(Volume(), -602);
}

TEST_F(PlayerControls, PreferredFiltersAreFoundByTheirExactName) {
    const std::string avi = GenerateNumberedClip(
        {.name = "clip.avi", .frameCount = 2, .videoOptions = "-c:v rawvideo -pix_fmt bgra"});
    // The two lower-case names match nothing and kDemultiplexer does not end up in the graph of an
    // AVI file, which leaves the last entry to split it.
    ASSERT_TRUE(
        Open(avi, {.preferredFilters = {L"ormund-mpeg4", L"avi splitter", kDemultiplexer, L"AVI Splitter"}}));
    EXPECT_TRUE(FindFilter(L"AVI Splitter"));
    EXPECT_FALSE(FindFilter(L"avi splitter") || FindFilter(L"ormund-mpeg4") || FindFilter(kDemultiplexer));
}

TEST_F(PlayerControls, TracksAreTheSourcesStreamsOfOneType) {
    const auto file = MakeCom<ScriptedFile>(std::vector{MakeVideoType(MEDIASUBTYPE_RGB32, 4, 4)});
    // The player's index counts within one type, so behind the text track video 0 is tracks[1] and
    // video 1 is tracks[2].
    file->tracks = {{MEDIATYPE_Text, L"Subtitles"},
                    {MEDIATYPE_Video, L"Stage", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)},
                    {MEDIATYPE_Video, L"Crowd", 0, true}};
    ASSERT_TRUE(OpenScripted(file));
    const auto describe = [&](int32_t index) -> std::wstring {
        int32_t id = -1;
        bool isActive = false;
        wchar_t name[32], language[32];
        if (!plugin_.GetTrackInfo(player_, TrackType::Video, index, &id, &isActive, name, 32, language, 32))
            return L"none";
        return std::to_wstring(id) + L" " + name + L" " + language + (isActive ? L"*" : L"");
    };
    EXPECT_TRUE(plugin_.IsChangedTracks(player_, TrackType::Audio));
    EXPECT_EQ(plugin_.GetTrackCount(player_, TrackType::Video), 2);
    EXPECT_EQ(describe(1), L"1 Crowd *");
    EXPECT_EQ(describe(2), L"none");
    EXPECT_EQ(describe(-1), L"none");

    EXPECT_FALSE(plugin_.SetActiveTrack(player_, TrackType::Video, 2));
    EXPECT_TRUE(plugin_.SetActiveTrack(player_, TrackType::Video, 0));
    EXPECT_TRUE(file->tracks[1].isEnabled);
    EXPECT_EQ(describe(0), L"0 Stage de-DE*");
}

// As for a stream that is still arriving.
TEST_F(PlayerControls, ADurationUnknownAtOpenIsAskedForUntilItIsKnown) {
    PlayScripted(MakeVideoType(MEDIASUBTYPE_RGB32, 4, 4), Bytes(64));
    EXPECT_EQ(plugin_.GetDuration(player_), 0.0);
    EXPECT_TRUE(RunUntil([&] { return plugin_.GetCurrentTime(player_) > 0.05; }));
    EXPECT_FALSE(plugin_.IsFinished(player_));

    file_->Output().durationHns = ConvertSecondsToHns(0.2);
    // Polling for an exact value works because the position stops at the duration; one that ran on
    // could slip past 0.2 between two looks.
    EXPECT_TRUE(RunUntil([&] { return plugin_.GetCurrentTime(player_) == 0.2; }));
    EXPECT_EQ(plugin_.GetDuration(player_), 0.2);
    // Until the end of the stream another frame may come.
    EXPECT_FALSE(plugin_.IsFinished(player_));
    file_->Output().DeliverEndOfStream();
    EXPECT_TRUE(RunUntil([&] { return plugin_.IsFinished(player_); }));
}

}  // namespace
}  // namespace Pelora::Testing
