#pragma once

#include "tests/host/SteppedPlayer.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {

// Of the numbered clip as it comes: 50 frames in two seconds.
inline constexpr int64_t kFrameHns = 400'000;
// Between two conversions from YUV that round differently.
inline constexpr int kColourTolerance = 4;

using Commands = std::vector<std::string>;

class PlayerTest : public testing::Test, public StandInRig {
protected:
    void TearDown() override {
        plugin.Deinit();
        EXPECT_EQ(StandInMediaEngines::CountAlive(), 0);
    }

    const std::string clip = GenerateNumberedClip({.audioOptions = "-c:a aac"});
};

// Runs on the hardware and on the software player.
class EitherPlayerTest : public PlayerTest, public testing::WithParamInterface<PlayerKind> {
protected:
    bool IsHardware() const { return GetParam() == PlayerKind::Hardware; }
};

#define INSTANTIATE_FOR_EITHER_PLAYER(Suite)                                                       \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(PlayerKind::Hardware, PlayerKind::Software), \
                             [](const auto& test) { return test.index == 0 ? "Hardware" : "Software"; })

}  // namespace Pelora::Testing
