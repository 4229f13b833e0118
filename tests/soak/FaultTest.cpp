// PELORA_SOAK_STRIDE=1 fails every allocation of an open in turn, instead of a sample of them.

#include "tests/soak/GpuWatch.h"
#include "tests/soak/Roads.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/Settings.h"
#include "tests/support/Shell.h"
#include "tests/support/Wait.h"

#include <iostream>

namespace Pelora::Testing {
namespace {

// BringAllTo compares stages with <, and relies on Created and Opening coming before Playing.
enum class Stage { Created, Opening, Playing, Seeking, Paused };
constexpr Stage kStages[] = {Stage::Created, Stage::Opening, Stage::Playing, Stage::Seeking, Stage::Paused};

using Players = std::vector<std::unique_ptr<AnyPlayer>>;

class Faults : public testing::TestWithParam<GraphicsApi> {
protected:
    // One player of every road, all at that stage when this returns.
    Players BringAllTo(Stage stage) {
        Players players;
        for (const Road& road : ListRoads()) {
            players.push_back(stage == Stage::Created ? road.create(rig)
                                                      : StartPlaying(rig, road, road.makeClip()));
        }
        // Players that are only created or still opening are handed over without a wait, so that
        // the fault can strike in the middle of an open.
        if (stage < Stage::Playing) return players;
        for (size_t index = 0; index < players.size(); ++index)
            EXPECT_TRUE(AwaitPicture(rig, *players[index])) << ListRoads()[index].name;
        for (const auto& player : players) {
            // The seek is not waited for, so it may still be under way when the test goes on.
            if (stage == Stage::Seeking) player->Seek(1.5);
            if (stage == Stage::Paused) player->Pause();
        }
        return players;
    }

    void ExpectEveryRoadWorks() {
        for (const Road& road : ListRoads()) EXPECT_TRUE(Works(rig, road));
    }

    // Opens players with the first, the second and so on failing, until one gets to its picture untouched.
    void FailEachInTurn(void (*fail)(int64_t), bool (*isPending)(), int stride);

    SoakRig rig{GetParam()};
};

TEST_P(Faults, DeviceShutdownLeavesPlayersWithoutTextures) {
    for (const Stage stage : kStages) {
        SCOPED_TRACE(static_cast<int>(stage));
        Players players = BringAllTo(stage);
        rig.host.SendDeviceEvent(UnityDeviceEvent::Shutdown);
        for (int frame = 0; frame < 5; ++frame) {
            rig.AwaitRenderedFrame();
            for (const auto& player : players) EXPECT_EQ(player->Update(), nullptr);
        }
        // The players are closed before the plugins are handed the interfaces again, so none of
        // them lives on into the next stage.
        players.clear();
        rig.video->UnityPluginLoad(rig.host.Interfaces());
        rig.streaming->UnityPluginLoad(rig.host.Interfaces());
    }
    ExpectEveryRoadWorks();
}

TEST_P(Faults, DeinitClosesOpenPlayersAndInitStartsAgain) {
    ExpectEveryRoadWorks();
    const Usage level = rig.MeasureRestingUsage();
    for (const Stage stage : kStages) {
        const Players players = BringAllTo(stage);
        rig.video->Deinit();
        // Deinit has closed the desktop players, so their handles must be dropped before the
        // destructors would pass them to CloseSource. Streaming players ignore Forget and are
        // closed by their destructors at the end of this round, after Init.
        for (const auto& player : players) player->Forget();
        EXPECT_EQ(rig.video->Create({}), nullptr);
        ASSERT_TRUE(rig.video->Init(false));
    }
    ExpectEveryRoadWorks();
    EXPECT_TRUE(rig.ComesBackTo(level));
}

TEST_P(Faults, LibrariesCanBeUnloadedAndLoadedAgain) {
    for (const Stage stage : kStages) {
        Players players = BringAllTo(stage);
        for (const auto& player : players) player->Forget();
        players.clear();  // only those of the streaming plugin are closed here; Deinit closes the rest
        // No player may be left by now, since each holds a reference to a plugin object that
        // ReloadPlugins destroys.
        rig.ReloadPlugins();
    }
    ExpectEveryRoadWorks();
}

TEST_P(Faults, FileCutShortWhilePlayingStopsOnlyItsOwnPlayer) {
    for (const Road& road : ListRoads()) {
        SCOPED_TRACE(road.name);
        const std::string original = road.makeClip();
        for (const Stage stage : {Stage::Opening, Stage::Playing, Stage::Paused}) {
            // Each stage cuts a copy that it writes for itself. The copy keeps the file name: a
            // path ending in "/clip.mov" gives "clip.mov", and one without a slash is kept whole,
            // because npos + 1 is 0.
            const std::string path =
                WriteTemporary(original.substr(original.rfind('/') + 1), ReadBytes(original));
            const auto player = StartPlaying(rig, road, path);
            if (stage != Stage::Opening) ASSERT_TRUE(AwaitPicture(rig, *player));
            if (stage == Stage::Paused) player->Pause();
            CaptureShell("truncate -s 100 " + Quote(path));
            player->Seek(1.5);
            player->Play();
            for (int frame = 0; frame < 10; ++frame) {
                rig.AwaitRenderedFrame();
                player->Update();
            }
            // The plugin reads these files itself, and reports a sample that is not there.
            const bool mustReport = road.name == std::string("Hap") || road.name == std::string("NotchLC");
            // Update is called for its effect and its texture ignored; HasFailed alone decides.
            // The other roads need only get through the ten frames above without the render thread
            // getting stuck.
            if (mustReport) EXPECT_TRUE(WaitUntil([&] { return player->Update(), player->HasFailed(); }));
        }
        EXPECT_TRUE(Works(rig, road));
    }
}

// Each round arms one failure and opens a player. A round that ends with the failure still pending
// never got that far, so the road is done. With a stride of 5 the rounds fail number 1, 6, 11 and
// so on; if 16 is not reached, failureCount stays at 3.
void Faults::FailEachInTurn(void (*fail)(int64_t), bool (*isPending)(), int stride) {
    constexpr int kFramesAfterFailure = 4;
    ExpectEveryRoadWorks();
    const Usage level = rig.MeasureRestingUsage();
    for (const Road& road : ListRoads()) {
        const std::string path = road.makeClip();
        int failureCount = 0;
        for (bool wasReached = true; wasReached; failureCount += wasReached) {
            fail(1 + int64_t{failureCount} * stride);
            const auto player = StartPlaying(rig, road, path);
            // A player without a part may go on without a picture, so the frames are counted.
            int framesLeft = kFramesAfterFailure;
            // A round ends with a picture, with an error, or on the fourth frame after the failure
            // was used up. The count does not start while the failure is pending, so a slow open
            // is not cut off.
            ASSERT_TRUE(WaitUntil([&] {
                rig.AwaitRenderedFrame();
                return player->Update() || player->HasFailed() || (!isPending() && --framesLeft == 0);
            })) << road.name
                << ", failure " << failureCount;
            // This must be read before fail(0), which leaves nothing pending: every round would
            // then seem to have reached its failure, and the loop would not end. Withdrawing the
            // request here also lets the player close, at the end of the body, without a failure.
            wasReached = !isPending();
            fail(0);
        }
        std::cout << road.name << ": " << failureCount << " failures survived" << std::endl;
        // Zero would mean that the very first failure was never reached, and that the road was not
        // tested at all.
        EXPECT_GT(failureCount, 0) << road.name;
        EXPECT_TRUE(Works(rig, road));
    }
    EXPECT_TRUE(rig.ComesBackTo(level));
}

TEST_P(Faults, AnyAllocationOfAnOpenMayFail) {
    FailEachInTurn(AllocationWatch::FailAllocation, AllocationWatch::IsFailurePending,
                   ReadSetting("PELORA_SOAK_STRIDE", 5));
}

TEST_P(Faults, AnyGpuCreationOfAnOpenMayFail) {
    FailEachInTurn(GpuWatch::FailCreation, GpuWatch::IsFailurePending, 1);
}

INSTANTIATE_TEST_SUITE_P(, Faults, testing::ValuesIn(kGraphicsApis),
                         [](const auto& instance) { return instance.param.name; });

}  // namespace
}  // namespace Pelora::Testing
