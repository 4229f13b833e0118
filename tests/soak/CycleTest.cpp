// PELORA_SOAK_CYCLES sets the length of the run. PELORA_SOAK_SEED repeats the choices of one that failed.

#include "tests/soak/Roads.h"
#include "tests/support/Settings.h"

#include <iostream>
#include <random>

namespace Pelora::Testing {
namespace {

// Up to three players at once, each opened, used at random and closed at a random moment.
void RunCycle(SoakRig& rig, std::mt19937& random) {
    // Gives 0 to limit - 1, so limit must not be zero. The choices of a run are all drawn from the
    // one generator, so a seed repeats the choices but not the timing.
    const auto below = [&](size_t limit) { return random() % limit; };
    std::vector<std::unique_ptr<AnyPlayer>> players(1 + below(3));
    for (auto& player : players) {
        const Road& road = ListRoads()[below(ListRoads().size())];
        player = StartPlaying(rig, road, road.makeClip());
    }
    if (below(2) == 0) ASSERT_TRUE(AwaitPicture(rig, *players[0]));

    while (!players.empty()) {
        const auto player = players.begin() + static_cast<ptrdiff_t>(below(players.size()));
        (*player)->Update();
        ASSERT_FALSE((*player)->HasFailed());
        switch (below(10)) {
        // Erasing destroys the player, which closes it, and invalidates the iterator, so nothing
        // after the switch may use it.
        case 0: players.erase(player); break;
        case 1: (*player)->Pause(); break;
        case 2: (*player)->Play(); break;
        case 3:
        // From 0 to 2.19 seconds: a draw of 150 seeks to 1.5.
        case 4: (*player)->Seek(static_cast<double>(below(220)) / 100); break;
        default: rig.AwaitRenderedFrame();
        }
    }
}

class Cycles : public testing::TestWithParam<GraphicsApi> {};

TEST_P(Cycles, LeaveNothingBehind) {
    const int cycleCount = ReadSetting("PELORA_SOAK_CYCLES", 30);
    const int seed = ReadSetting("PELORA_SOAK_SEED", static_cast<int>(std::random_device()() >> 1));
    std::cout << "PELORA_SOAK_SEED=" << seed << std::endl;

    SoakRig rig(GetParam());
    // Every road plays once before the measurement, so that what is made on first use and then
    // kept belongs to the level and does not look like a leak.
    for (const Road& road : ListRoads()) ASSERT_TRUE(Works(rig, road));
    const Usage level = rig.MeasureRestingUsage();

    std::mt19937 random(seed);
    // A failed ASSERT in RunCycle returns from RunCycle alone, so the loop has to check for it to
    // end the test as well.
    for (int cycle = 0; cycle < cycleCount; ++cycle)
        ASSERT_NO_FATAL_FAILURE(RunCycle(rig, random)) << "cycle " << cycle;

    const testing::AssertionResult isBack = rig.ComesBackTo(level);
    EXPECT_TRUE(isBack);
    std::cout << isBack.message() << std::endl;
    for (const Road& road : ListRoads()) EXPECT_TRUE(Works(rig, road));
}

INSTANTIATE_TEST_SUITE_P(, Cycles, testing::ValuesIn(kGraphicsApis),
                         [](const auto& instance) { return instance.param.name; });

}  // namespace
}  // namespace Pelora::Testing
