// From the file to the engine's texture, through the exports of the shipped DLL.

#include "tests/hap/NotchWriter.h"
#include "tests/host/SteppedPlayer.h"
#include "tests/movsource/MovWriter.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

// Alpha repeats every two frames and packing every three, so each pairing occurs at least twice.
constexpr int kFrameCount = 14;
// 40 milliseconds, which must agree with the clip's frame rate for the time stamps to match.
constexpr int64_t kFrameHns = 400'000;

// The clip changes its packing and its alpha from frame to frame. FFmpeg decodes the same pictures from LZ4,
// the packing that it always gets right.
class NotchPlayback : public testing::Test, protected StandInRig {
protected:
    NotchPlayback() {
        // Copied while the clip has no frames yet, so both clips share the format and differ only
        // in packing.
        MovClip lz4Clip = clip;
        for (unsigned number = 0; number < kFrameCount; ++number) {
            pictures.push_back(NotchPicture::MakeRandom(270, 22, number % 2, number).WithFlatAlpha());
            const Bytes frame = WriteNotchFrame(pictures.back());
            clip.frames.push_back(PackNotchFrame(frame, NotchPacking{number % 3}));
            lz4Clip.frames.push_back(PackNotchFrame(frame, NotchPacking::Lz4));
        }
        references = DecodeFrames(WriteTemporary("reference.mov", WriteMov(lz4Clip)));
    }

    SteppedPlayer Open() {
        // The file is written only now, so a test can still change the clip before it opens the
        // player.
        return {*this, WriteTemporary("clip.mov", WriteMov(clip)), {.hapAndNotchLC = true}};
    }

    void ExpectFrame(const SteppedPlayer& player, int number) {
        // The time stamp shows which frame was presented, the picture whether it was decoded
        // correctly.
        EXPECT_EQ(plugin.GetTextureTimeStamp(player), number * kFrameHns);
        EXPECT_LE(pictures[number].MaxDifferenceOnSamples(player.Picture(), references.at(number)), 2)
            << number;
    }

    int32_t CountDropped(PlayerHandle player) {
        // Starts at -1, so a call that leaves it untouched cannot pass for a count of zero.
        int32_t inFlight = 0, queued = 0, dropped = -1;
        EXPECT_TRUE(plugin.GetDecoderPerformance(player, &inFlight, &queued, &dropped));
        return dropped;
    }

    MovClip clip = {"nclc", 270, 22};
    std::vector<NotchPicture> pictures;
    std::vector<Image> references;
};

TEST_F(NotchPlayback, PlaysLoopsAndSeeks) {
    const SteppedPlayer player = Open();
    EXPECT_EQ(std::pair(plugin.GetWidth(player), plugin.GetHeight(player)), std::pair(270, 22));
    EXPECT_FALSE(plugin.IsTextureSampleLinear(player));
    plugin.SetLooping(player, true);
    plugin.Play(player);
    // The two extra steps go over the loop's end: steps 14 and 15 expect frames 0 and 1.
    for (int step = 0; step < kFrameCount + 2; ++step) {
        ExpectFrame(player, step % kFrameCount);
        player.Step();
    }
    EXPECT_EQ(CountDropped(player), 0);

    plugin.Pause(player);
    for (const int number : {9, kFrameCount - 1, 3}) {
        // Aims at the middle of the frame's duration, so that rounding cannot land on a neighbour.
        // The targets go forward, to the last frame and back.
        player.Seek((number + 0.5) / clip.frameRate);
        ExpectFrame(player, number);
    }
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
}

TEST_F(NotchPlayback, DropsADamagedFrameAndGoesOn) {
    clip.fourCc = "nlc1";
    // Half the payload is now missing, against the length in the sample's header. The references
    // were decoded in the constructor and keep all their frames.
    clip.frames[4].resize(clip.frames[4].size() / 2);
    const SteppedPlayer player = Open();
    plugin.Play(player);
    for (int number = 0; number < kFrameCount; ++number) {
        // In place of frame 4 the player must still show frame 3, with its picture and its time.
        ExpectFrame(player, number == 4 ? 3 : number);
        // Slightly more than a frame, so that rounding never stops just short of the next one.
        // After 14 steps the surplus is 0.014 of a frame: enough to be past the end, too little to
        // skip a frame.
        player.Advance(1.001 / clip.frameRate);
    }
    EXPECT_TRUE(plugin.IsFinished(player));
    EXPECT_EQ(CountDropped(player), 1);
}

}  // namespace
}  // namespace Pelora::Testing
