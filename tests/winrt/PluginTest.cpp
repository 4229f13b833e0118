#include "tests/support/AllocationWatch.h"
#include "tests/support/ModuleImage.h"
#include "tests/winrt/PlayerFixture.h"
#include "tests/winrt/ScriptedServer.h"
#include "tests/winrt/WebServer.h"

namespace Pelora::Testing {
namespace {

class WinRTLifetime : public PlayerFixture {
protected:
    std::pair<int32_t, int32_t> FindRenderers() {
        std::pair present(-1, -1);
        plugin.DebugValues(player, &present.first, &present.second);
        return present;
    }
};

TEST_F(WinRTLifetime, ExportsOnlyTheDeclaredFunctions) {
    EXPECT_EQ(ListExports(plugin.Module()), plugin.BoundNames());
    EXPECT_STREQ(plugin.GetPluginVersion(), "3.0.0f1");
}

TEST_F(WinRTLifetime, NullAndClosedPlayersGiveTheDefaults) {
    ASSERT_TRUE(OpenClip());
    plugin.CloseMedia(player);
    for (const PlayerHandle handle : {PlayerHandle(), player}) {
        const double seconds = 1;
        plugin.Play(handle);
        plugin.Seek(handle, &seconds);
        plugin.SetLiveOffset(handle, 1);
        plugin.SetAudioVolume(handle, 0.5f);
        plugin.SetPlaybackRate(handle, 2);
        plugin.SetNextAuthData(handle, nullptr);
        plugin.RunFrame(handle);
        plugin.CloseMedia(handle);

        EXPECT_EQ(plugin.GetAudioVolume(handle), 1);
        EXPECT_EQ(plugin.GetPlaybackRate(handle), 1);
        EXPECT_EQ(plugin.GetAudioBalance(handle), 0);
        EXPECT_EQ(plugin.GetPlaybackState(handle), 0);
        EXPECT_EQ(plugin.GetCurrentPosition(handle), 0);
        EXPECT_EQ(plugin.GetCurrentDateTimeSecondsSince1970(handle), 0);
        EXPECT_EQ(plugin.GetDuration(handle), handle ? 2 : 0);
        EXPECT_EQ(plugin.GetStereoPacking(handle), handle ? StereoPacking::NotReported : StereoPacking::None);
        EXPECT_EQ(plugin.GetTimeRanges(handle, nullptr, 0, TimeRangeKind::Seekable), 0);
        EXPECT_EQ(plugin.GetTrackCount(handle, TrackType::Video), 0);
        EXPECT_EQ(plugin.GetCurrentTextCue(handle), nullptr);
        EXPECT_FALSE(plugin.IsLooping(handle));
        EXPECT_FALSE(plugin.SetActiveTrack(handle, TrackType::Text, -1));
        EXPECT_FALSE(plugin.LatestFrame(handle));
    }
    int stranger = 0;
    plugin.DestroyPlayer(reinterpret_cast<PlayerHandle>(&stranger));
}

TEST_F(WinRTLifetime, PlayersWorkOnAfterTheDeviceHasShutDown) {
    ASSERT_TRUE(OpenClip());
    ShowFrame(1);
    plugin.Play(player);
    EXPECT_EQ(FindRenderers(), std::pair(1, 1));

    host.SendDeviceEvent(UnityDeviceEvent::Shutdown);
    EXPECT_EQ(FindRenderers(), std::pair(0, 0));
    const int frames = record.Get(&RuntimeRecord::frameEventCount);
    ASSERT_TRUE(
        plugin.RunUntil(player, [&] { return record.Get(&RuntimeRecord::frameEventCount) > frames + 2; }));
    EXPECT_FALSE(plugin.LatestFrame(player));

    plugin.DestroyPlayer(std::exchange(player, plugin.CreatePlayer()));
    ASSERT_TRUE(OpenClip());
    SeekAndWait(1);
    plugin.RunFrame(player);
    EXPECT_EQ(plugin.GetCurrentPosition(player), 1);
    EXPECT_FALSE(plugin.LatestFrame(player));
}

// The event is on its way before the player ends, and arrives while the platform waits for it.
TEST_F(WinRTLifetime, ClosingDuringAFrameEventNeitherDeadlocksNorCopies) {
    for (const auto end : {plugin.CloseMedia, plugin.DestroyPlayer}) {
        ASSERT_TRUE(OpenClip());
        ShowFrame(1);
        const int closed = record.Get(&RuntimeRecord::closedPlayerCount);
        HoldAt(RuntimeStep::FrameEvent,
               [&] { return record.Get(&RuntimeRecord::closedPlayerCount) > closed; });
        plugin.Play(player);
        ASSERT_TRUE(WaitUntil([&] { return wasHeld.load(); }));
        end(player);
        script.Set(&RuntimeScript::onStep, nullptr);
    }
    player = nullptr;
}

TEST_F(WinRTLifetime, DestroyingWaitsForAFrameCopyInProgress) {
    ASSERT_TRUE(OpenClip());
    ShowFrame(1);
    const int closed = record.Get(&RuntimeRecord::closedPlayerCount);
    int polls = 0;
    HoldAt(RuntimeStep::FrameCopy, [&] {
        EXPECT_EQ(record.Get(&RuntimeRecord::closedPlayerCount), closed);
        return ++polls > 100;
    });
    plugin.Play(player);
    ASSERT_TRUE(WaitUntil([&] { return wasHeld.load(); }));
    plugin.DestroyPlayer(std::exchange(player, nullptr));
    EXPECT_GT(polls, 100);
}

TEST_F(WinRTLifetime, ClosingAbandonsAPendingStreamOpen) {
    for (const auto end : {plugin.CloseMedia, plugin.DestroyPlayer}) {
        ScriptedServer server({MakeReply(200, {"Content-Type: video/mp4"})});
        ASSERT_TRUE(Open(server.Url(), L"A:b"));
        ASSERT_TRUE(WaitUntil([&] { return server.Requests().size() == 2; }));
        end(player);
        if (end == plugin.CloseMedia) EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
    }
    player = nullptr;
    EXPECT_EQ(record.Get(&RuntimeRecord::sourceKind), SourceKind::None);
}

TEST_F(WinRTLifetime, AnOpenThatRunsOutOfMemoryIsReported) {
    WebServer server;
    WriteBytes(server.PathOf("file.mp4"), Bytes(100));
    const auto openAndClose = [&] {
        PlayerErrorCode error{};
        const bool isOpen =
            plugin.OpenStream(player, server.Url("/open/file.mp4"), L"A:b", &error) != nullptr;
        plugin.CloseMedia(player);
        return std::pair(isOpen, error);
    };
    AllocationWatch::Attach(plugin.Module());
    // What the plugin makes once, on its first open, stays.
    ASSERT_EQ(openAndClose(), std::pair(true, PlayerErrorCode::None));
    ASSERT_TRUE(WaitUntil([&] { return plugin.runtime.countLiveObjects() == 0; }));
    const int64_t keptBlocks = AllocationWatch::LiveBlockCount();

    int failedOpens = 0;
    bool wasInjected = true;
    for (int number = 1; wasInjected; ++number) {
        AllocationWatch::FailAllocation(number);
        const auto [isOpen, error] = openAndClose();
        wasInjected = !AllocationWatch::IsFailurePending();
        AllocationWatch::FailAllocation(0);
        failedOpens += !isOpen;
        if (!isOpen) EXPECT_EQ(error, PlayerErrorCode::LoadFailed) << number;
        EXPECT_TRUE(WaitUntil([&] {
            return plugin.runtime.countLiveObjects() == 0 && AllocationWatch::LiveBlockCount() == keptBlocks;
        })) << "left behind by failure "
            << number;
    }
    EXPECT_GT(failedOpens, 10);
}

TEST(WinRTLibrary, IsUnloadedUnlessThePlatformCanStillCallIt) {
    for (const bool leavesPlayerOpen : {false, true}) {
        EngineHost host;
        {
            const WinRTPlugin plugin(host);
            const PlayerHandle player = plugin.CreatePlayer();
            plugin.runtime.script.Set(&RuntimeScript::loadsSource, false);
            ASSERT_TRUE(plugin.OpenMedia(player, L"file:///C:/clip.mp4", nullptr, 0, false, false));
            if (!leavesPlayerOpen) plugin.DestroyPlayer(player);
            // The platform lets go of the open's completion handler on a thread of its own.
            if (!leavesPlayerOpen)
                ASSERT_TRUE(WaitUntil([&] { return plugin.runtime.countLiveObjects() == 0; }));
        }
        EXPECT_EQ(GetModuleHandleW(L"PeloraVideoWinRT.dll") != nullptr, leavesPlayerOpen);
    }
}

}  // namespace
}  // namespace Pelora::Testing
