// What the media-engine players cost in a frame of the engine that brings no new picture.

#include "bench/support/Bar.h"
#include "tests/host/SteppedPlayer.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestMedia.h"

#include <list>
#include <map>

namespace Pelora::Testing {
namespace {

using Players = std::list<SteppedPlayer>;

// Global because the hook is a plain function with no state of its own, and atomic because
// textures may be created on another thread than the one that reads the count.
std::atomic<int> textureCount = 0;
// The device's own CreateTexture2D, filled in by HookMethod, through which CountTexture passes on
// its calls.
HRESULT (*createTexture)(ID3D11Device*, const D3D11_TEXTURE2D_DESC*, const D3D11_SUBRESOURCE_DATA*,
                         ID3D11Texture2D**);

// The stand-in for shared textures moves pixels through staging textures, which are not the plugin's.
HRESULT CountTexture(ID3D11Device* device, const D3D11_TEXTURE2D_DESC* description,
                     const D3D11_SUBRESOURCE_DATA* data, ID3D11Texture2D** texture) {
    if (description->Usage != D3D11_USAGE_STAGING) ++textureCount;
    return createTexture(device, description, data, texture);
}

// Waking the render thread is the host's cost, and would shrink per player as players are added, so
// the events run in one batch and are timed there.
double MeasureIdleFrames(StandInRig& rig, const Players& players, int frameCount) {
    // Two parts add up: the updates on the calling thread here, then the render events on the
    // render thread.
    double seconds = MeasureSeconds([&] {
        for (int frame = 0; frame < frameCount; ++frame) {
            for (const SteppedPlayer& player : players) {
                rig.plugin.Update(player);
                rig.plugin.EndUpdate(player);
            }
        }
    });
    // The work adds to seconds through a reference, and seconds is read right afterwards, so this
    // relies on the batch having finished on return.
    rig.host.RunOnRenderThread([&] {
        seconds += MeasureSeconds([&] {
            for (int frame = 0; frame < frameCount; ++frame) rig.plugin.UnityRenderEvent(RenderEvent::Render);
        });
    });
    // Seconds for one player in one frame; players must not be empty.
    return seconds / frameCount / static_cast<double>(players.size());
}

const Bar idleAllocations("idle-allocations", AtMost(0), [](benchmark::State& state) {
    StandInRig rig;
    const VideoPlugin& plugin = rig.plugin;
    // The counter and the texture hook go in before players open, so that opening them proves
    // further down that both see something.
    AllocationWatch::Attach(plugin.Module());
    HookMethod(QueryAs<ID3D11Device>(rig.host.Device().Native()).Get(), &ID3D11Device::CreateTexture2D,
               &CountTexture, createTexture);

    const std::string clip = GenerateNumberedClip({.audioOptions = "-c:a aac"});
    // Run through beforeOpen, so that the third player has frame buffering on from the start.
    const auto buffer = [&](PlayerHandle player) { plugin.SetFrameBufferingEnabled(player, true, false); };
    Players players;
    for (const OpenOptions& options :
         {OpenOptions{.audioOutput = AudioOutputMode::Captured, .mipmaps = true},
          OpenOptions{.kind = PlayerKind::Software, .mipmaps = true}, OpenOptions{.beforeOpen = buffer}}) {
        const SteppedPlayer& player = players.emplace_back(rig, clip, options);
        player.Engine().AddTextTrack(
            {.isActive = true, .cues = {{0, 2, {L"A cue too long to lie inside a string"}}}});
        plugin.Play(player);
    }
    TextureFrame frame{};
    // Steps the players, then waits until the last one has a newest frame to lock; false means
    // that it never came.
    const auto showNextFrame = [&] {
        for (const SteppedPlayer& player : players) player.Step();
        return plugin.RunUntil(players.back(), [&] {
            return plugin.LockTextureFrame(players.back(), FrameSelectMode::Newest, 0, &frame, true);
        });
    };
    // The exchange reads the texture count and sets it to 0 in one go. Zero here would mean that
    // the hook or the watch sees nothing, and the bar would then pass without testing anything.
    bool isWatching =
        showNextFrame() && textureCount.exchange(0) > 0 && AllocationWatch::AllocationCount() > 0;
    // Thirty more frames let pools and buffers reach their full size. Textures made in these steps
    // still count in the result, as textureCount isn't set back again, but allocations count from
    // the next reading on.
    for (int step = 0; step < 30; ++step) isWatching = isWatching && showNextFrame();
    if (!isWatching) throw std::runtime_error("the players' frames, textures or allocations were not seen");

    const uint64_t before = AllocationWatch::AllocationCount();
    // No player is stepped here, so the frames bring no new picture; the time returned isn't
    // needed.
    MeasureIdleFrames(rig, players, 1000);
    const double allocations = static_cast<double>(AllocationWatch::AllocationCount() - before);
    state.counters["allocations"] = allocations;
    state.counters["textures"] = textureCount.load();
    return allocations + textureCount;
});

// The worse of the two kinds of player.
const Bar playersScaling("players-scaling", AtMost(1.5), [](benchmark::State& state) {
    StandInRig rig;
    const std::string clip = GenerateNumberedClip();
    double worst = 0;
    for (const auto& [kind, name] :
         {std::pair{PlayerKind::Hardware, "hardware"}, {PlayerKind::Software, "software"}}) {
        // A map goes through its keys in order, so one player is measured before the list grows to
        // 16. The starting value of 1 s is a ceiling that real timings bring down.
        std::map<int, double> bestSeconds = {{1, 1}, {16, 1}};
        for (int round = 0; round < 7; ++round) {
            Players players;
            for (auto& [count, seconds] : bestSeconds) {
                while (std::ssize(players) < count)
                    rig.plugin.Play(players.emplace_back(rig, clip, OpenOptions{.kind = kind}));
                // 3200 frames for one player and 200 for sixteen: 3200 player updates either way.
                seconds = std::min(seconds, MeasureIdleFrames(rig, players, 3200 / count));
            }
        }
        for (const auto& [count, seconds] : bestSeconds)
            state.counters[name + ("_ns_" + std::to_string(count))] = seconds * 1e9;
        // 300 ns per player among sixteen against 200 ns alone gives 1.5, just at the limit.
        worst = std::max(worst, bestSeconds[16] / bestSeconds[1]);
    }
    return worst;
});

}  // namespace
}  // namespace Pelora::Testing
