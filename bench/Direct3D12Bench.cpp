#include "bench/support/Bar.h"
#include "tests/hap/HapClips.h"
#include "tests/hap/NotchWriter.h"
#include "tests/host/SteppedPlayer.h"
#include "tests/standins/validation/Direct3D12Validation.h"
#include "tests/support/TestMedia.h"

#include <algorithm>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

using Direct3D12Validation::GetCounts;

// Warm-up and steady frames make 45, which stays inside a clip of 50, so no player reaches its end
// while objects are counted.
constexpr int kWarmUpFrames = 20;
constexpr int kSteadyFrames = 25;
constexpr int kClipFrames = 50;

// The objects that render events create once players are under way, plus the lists that
// they submit once all are paused.
const Bar kSteady("d3d12-steady", AtMost(0), [](benchmark::State& state) {
    StandInRig rig(CreateEngineDevice12());
    const auto open = [&](const std::string& name, const MovClip& clip) {
        return SteppedPlayer(rig, WriteTemporary(name, WriteMov(clip)), {.hapAndNotchLC = true});
    };
    const SteppedPlayer players[] = {
        {rig, GenerateNumberedClip({.frameCount = kClipFrames}), {.kind = PlayerKind::Software}},
        open("hap1.mov", MakeHapClip(kHapVariants[0], 64, 36, kClipFrames)),
        open("hapm.mov", MakeHapClip(kHapVariants[3], 50, 30, kClipFrames)),
        open("notch.mov", MakeNotchClip(64, 32, kClipFrames))};

    // Only render events count: the stand-in for shared textures makes objects on the game thread.
    int createdObjects = 0;
    const auto renderNextFrames = [&](int frameCount) {
        for (int frame = 0; frame < frameCount; ++frame) {
            // A step is 0.04004 s, slightly over 1/25 s, so that rounding can't leave a player
            // just short of its next frame. Over 45 steps the excess adds up to 0.0018 s, far less
            // than a frame.
            for (const SteppedPlayer& player : players) player.UpdateAfter(1.001 / 25);
            const int before = GetCounts().createdObjects;
            rig.plugin.Issue(RenderEvent::Render);
            createdObjects += GetCounts().createdObjects - before;
        }
    };
    for (const SteppedPlayer& player : players) rig.plugin.Play(player);
    renderNextFrames(kWarmUpFrames);
    // Drops what the warm-up created; from here on a single new object breaks the bar.
    createdObjects = 0;
    renderNextFrames(kSteadyFrames);
    for (const SteppedPlayer& player : players) {
        if (rig.plugin.GetTextureFrameCount(player) < kWarmUpFrames + kSteadyFrames)
            throw std::runtime_error("a player has skipped frames");
        rig.plugin.Pause(player);
        // One more frame after the pause lets the player settle before the idle lists are counted.
        player.RunFrame();
    }

    const int listsBefore = GetCounts().submittedLists;
    for (int frame = 0; frame < kSteadyFrames; ++frame) rig.plugin.Issue(RenderEvent::Render);
    const int idleLists = GetCounts().submittedLists - listsBefore;
    state.counters["created_objects"] = createdObjects;
    state.counters["idle_lists"] = idleLists;
    // The limit is 0, so one object or one idle list is enough to miss it; the two counters tell
    // which it was.
    return createdObjects + idleLists;
});

// The most times that the CPU waits for the GPU in one render event, with sixteen Hap players that
// all show a new frame in each.
const Bar kWaits("d3d12-waits-per-event", AtMost(1), [](benchmark::State& state) {
    constexpr int kPlayerCount = 16;
    StandInRig rig(CreateEngineDevice12());
    // Held by pointer, so that a player stays at its address while the vector grows.
    std::vector<std::unique_ptr<SteppedPlayer>> players;
    for (int index = 0; index < kPlayerCount; ++index) {
        // Goes round the variants, so that one event mixes texture formats.
        const HapVariant& variant = kHapVariants[index % std::size(kHapVariants)];
        const std::string name = "waits" + std::to_string(index) + ".mov";
        players.push_back(std::make_unique<SteppedPlayer>(
            rig, WriteTemporary(name, WriteMov(MakeHapClip(variant, 64, 36, kClipFrames))),
            OpenOptions{.hapAndNotchLC = true}));
    }
    for (const auto& player : players) rig.plugin.Play(*player);

    int mostWaits = 0;
    // Starts at 1 because the clip's first frame needs no step: 49 steps and that frame make the
    // 50 that are checked below.
    for (int frame = 1; frame < kClipFrames; ++frame) {
        for (const auto& player : players) player->UpdateAfter(1.001 / 25);
        const int before = GetCounts().fenceWaits;
        rig.plugin.Issue(RenderEvent::Render);
        // The maximum and not the mean: one event with 16 waits among 48 with none must not be
        // averaged away.
        mostWaits = std::max(mostWaits, GetCounts().fenceWaits - before);
    }
    for (const auto& player : players) {
        if (rig.plugin.GetTextureFrameCount(*player) < kClipFrames)
            throw std::runtime_error("a player has skipped frames");
    }
    state.counters["players"] = kPlayerCount;
    return mostWaits;
});

}  // namespace
}  // namespace Pelora::Testing
