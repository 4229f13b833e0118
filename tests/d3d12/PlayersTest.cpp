// The shipped DLLs in an engine that renders with Direct3D 12.

#include "tests/directshow/PlayerTest.h"
#include "tests/hap/HapClips.h"
#include "tests/hap/NotchWriter.h"
#include "tests/host/SteppedPlayer.h"
#include "tests/standins/validation/Direct3D12Validation.h"
#include "tests/winrt/PlayerFixture.h"

#include <map>

namespace Pelora::Testing {
namespace {

using Pictures = std::vector<Image>;

constexpr int kFrameCount = 4;

// The counter gives each clip a file of its own (1.mov, 2.mov and so on), so clips saved earlier
// in the run are not overwritten.
std::string Save(const MovClip& clip) {
    static int count = 0;
    return WriteTemporary(std::to_string(++count) + ".mov", WriteMov(clip));
}

Pictures StepThrough(StandInRig& rig, const std::string& path, const OpenOptions& options) {
    const SteppedPlayer player(rig, path, options);
    rig.plugin.Play(player);
    Pictures pictures;
    // The picture is taken before the step, so the first one is what the player shows right after
    // Play, and the outcome of the last step is not looked at.
    for (int number = 0; number < kFrameCount; ++number, player.Step()) pictures.push_back(player.Picture());
    return pictures;
}

// A graph runs on a real clock, so only the pictures that it shows while paused are certain.
Pictures CueInDirectShow(const VideoPlugin& plugin, const std::string& path) {
    const PlayerHandle player =
        plugin.Open(path, {.kind = PlayerKind::DirectShow, .preferredFilters = {kDemultiplexer}});
    Pictures pictures;
    // Two pictures are enough for the standstill check, which compares the first pair. Frame 2 is
    // sought at 2 / 25 = 0.08 seconds, and the wait ends when the number drawn in the picture
    // itself matches.
    for (const int number : {0, 2}) {
        if (number > 0) plugin.SetCurrentTime(player, number / 25.0, false);
        EXPECT_TRUE(
            plugin.RunUntil(player, [&] { return ReadFrameNumber(plugin.ReadPicture(player)) == number; }));
        pictures.push_back(plugin.ReadPicture(player));
    }
    plugin.CloseSource(player);
    return pictures;
}

std::map<std::string, Pictures> PlayEveryRoad(std::unique_ptr<EngineDevice> device) {
    const std::string h264 = GenerateNumberedClip();
    const std::string hap = GenerateNumberedClip(
        {.name = "clip.mov", .frameCount = 2 * kFrameCount, .videoOptions = "-c:v hap -format hap_q"});
    StandInRig rig(std::move(device));
    // Braced initializers are evaluated in order, so the roads are played one after another on the
    // same rig. The pictures are plain images and outlive it.
    return {
        {"hardware", StepThrough(rig, h264, {})},
        {"hardware, ten bits and mips", StepThrough(rig, h264, {.mipmaps = true, .tenBit = true})},
        {"software", StepThrough(rig, h264, {.kind = PlayerKind::Software})},
        {"Hap", StepThrough(rig, hap, {.mipmaps = true, .hapAndNotchLC = true})},
        {"Hap in DirectShow", CueInDirectShow(rig.plugin, hap)},
        {"NotchLC", StepThrough(rig, Save(MakeNotchClip(270, 22, kFrameCount)), {.hapAndNotchLC = true})}};
}

TEST(Direct3D12Players, EveryRoadGivesThePicturesOfDirect3D11) {
    // The same clips played through Direct3D 11 are the reference, looked up by road name, so both
    // runs must use the same keys.
    const auto expected = PlayEveryRoad(CreateEngineDevice11());
    for (const auto& [road, pictures] : PlayEveryRoad(CreateEngineDevice12())) {
        SCOPED_TRACE(road);
        // Without this check, two devices that both froze on the first frame would agree and pass.
        EXPECT_GT(MaxDifference(pictures[0], pictures[1]), 100) << "the picture stands still";
        for (size_t number = 0; number < pictures.size(); ++number)
            EXPECT_LE(MaxDifference(pictures[number], expected.at(road)[number]), 1) << number;
    }
}

// Keeps the top left corner. The width and height must not exceed those of the image, as nothing
// here clamps them.
Image Crop(const Image& image, int width, int height) {
    Image part(width, height);
    for (int y = 0; y < height; ++y) std::copy_n(&image.At(0, y), width, &part.At(0, y));
    return part;
}

// The clips of a variant are cut from the same blocks, so that one reference serves them all, and each
// holds another of its frames.
TEST(Direct3D12Players, FortyHapPlayersInOneRenderEventShowTheirOwnPictures) {
    constexpr size_t kPlayerCount = 40;
    constexpr int kClipFrames = 8;
    struct Player {
        std::string path;
        Image expected;
        PlayerHandle handle;
    };
    std::vector<Player> players;
    for (int side = 8; const HapVariant& variant : kHapVariants) {
        const Pictures whole =
            DecodeReferencePictures(variant, MakeHapClip(variant, 2 * side, side, kClipFrames));
        // Seven clips come from each variant, so forty players take six variants, the last of
        // which gives five.
        for (int number = 1; number < kClipFrames && players.size() < kPlayerCount; ++number) {
            // The sizes shrink by at most 3 pixels across and 1 down, which leaves the number of 4
            // by 4 blocks unchanged. With side 8, number 5 gives 15 by 7, still 4 by 2 blocks like
            // the whole 16 by 8.
            const int width = 2 * side - number % 4;
            const int height = side - number / 4;
            MovClip clip = MakeHapClip(variant, width, height, kClipFrames);
            // Cuts the clip down to one frame, so a player that shows another's picture is caught
            // by content as well as by size.
            clip.frames = {clip.frames[number]};
            players.push_back({Save(clip), Crop(whole[number], width, height)});
        }
        // Growing by 4 keeps the uncropped sizes of the next variant on whole blocks.
        side += 4;
    }

    StandInRig rig(CreateEngineDevice12());
    const auto useOneThread = [&](PlayerHandle handle) { rig.plugin.SetDecoderHints(handle, 1, 2); };
    for (Player& player : players) {
        player.handle = rig.plugin.Open(player.path, {.hapAndNotchLC = true, .beforeOpen = useOneThread});
        rig.engines.Latest().Settle();
        rig.plugin.Update(player.handle);
    }
    // Issued once, after all players have been opened and updated, so that their work meets in a
    // single event.
    rig.plugin.Issue(RenderEvent::Render);
    for (const Player& player : players) {
        EXPECT_LE(MaxDifference(rig.plugin.ReadPicture(player.handle), player.expected), kHapTolerance)
            << player.path;
        rig.plugin.CloseSource(player.handle);
    }
}

// The render event ends by waiting for the GPU, so a blit on the engine's device needs no wait of its own.
TEST(Direct3D12Players, HapPlayersShareOneWaitForTheGpu) {
    StandInRig rig(CreateEngineDevice12());
    std::vector<std::unique_ptr<SteppedPlayer>> players;
    for (const HapVariant& variant : kHapVariants) {
        players.push_back(std::make_unique<SteppedPlayer>(rig, Save(MakeHapClip(variant, 16, 8, kFrameCount)),
                                                          OpenOptions{.hapAndNotchLC = true}));
    }
    for (const auto& player : players) rig.plugin.Play(*player);
    for (int number = 1; number < kFrameCount; ++number) {
        // All players move on by one frame at 25 frames a second before the event that they share.
        for (const auto& player : players) player->UpdateAfter(1.0 / 25);
        // Read after the updates, so that just the waits of the render event are counted. The
        // difference must be 1 however many players there are.
        const int waitsBefore = Direct3D12Validation::GetCounts().fenceWaits;
        rig.plugin.Issue(RenderEvent::Render);
        EXPECT_EQ(Direct3D12Validation::GetCounts().fenceWaits - waitsBefore, 1) << number;
    }
    for (const auto& player : players)
        EXPECT_EQ(rig.plugin.GetTextureFrameCount(*player), kFrameCount) << "a player has skipped frames";
}

class Direct3D12WinRT : public PlayerFixture {
protected:
    Direct3D12WinRT() : PlayerFixture(CreateEngineDevice12()) {}
};

TEST_F(Direct3D12WinRT, FramesReachTheEngine) {
    ASSERT_TRUE(OpenClip());
    // The number is read out of the picture, so a stale or neighbouring frame fails even though a
    // texture arrived.
    for (const int number : {5, 12})
        EXPECT_EQ(ReadFrameNumber(ReadPicture(ShowFrame(number).texture)), number);
}

}  // namespace
}  // namespace Pelora::Testing
