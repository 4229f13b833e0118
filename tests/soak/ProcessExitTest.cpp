#include "tests/soak/Roads.h"

namespace Pelora::Testing {
namespace {

// The system ends the other threads first, wherever they are, and then detaches the libraries.
TEST(ProcessExit, NeitherHangsNorCrashesWhilePlayersRun) {
    constexpr int kExitCode = 42;
    const auto playAndExit = [] {
        SoakRig rig(kGraphicsApis[0]);
        std::vector<std::unique_ptr<AnyPlayer>> players;
        for (const Road& road : ListRoads()) {
            players.push_back(StartPlaying(rig, road, road.makeClip()));
            if (!AwaitPicture(rig, *players.back())) return;
        }
        ExitProcess(kExitCode);
    };
    EXPECT_EXIT(playAndExit(), testing::ExitedWithCode(kExitCode), "");
}

}  // namespace
}  // namespace Pelora::Testing
