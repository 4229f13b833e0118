/*
 * Pushes scripted frames into a DirectShow player and divides the plugin's allocations by the
 * number of frames. One frame goes in before counting starts, so that what is set up for a first
 * frame is left out. After the count is taken, the run waits for the last time stamp to appear,
 * which proves that the frames got through.
 */
#include "bench/support/Bar.h"
#include "tests/directshow/ScriptedFile.h"
#include "tests/host/VideoPlugin.h"
#include "tests/support/AllocationWatch.h"

#include <stdexcept>

namespace Pelora::Testing {
namespace {

constexpr int kFrameCount = 200;
// In units of 100 ns, so a frame lasts 2 ms and the 200 counted ones 0.4 s.
constexpr int64_t kFrameHns = 20'000;

// The shipped DLL's allocations while frames are scheduled by the graph's clock and stored.
double CountAllocationsPerFrame(benchmark::State&) {
    EngineHost host;
    const VideoPlugin plugin(host);
    const auto file = MakeCom<ScriptedFile>(std::vector{MakeVideoType(MEDIASUBTYPE_RGB32, 128, 128)});
    // Comes before Open, so that the player is given this file.
    file->ReplaceNextFile();
    const PlayerHandle player = plugin.Open("/scripted", {.kind = PlayerKind::DirectShow});
    if (!player) throw std::runtime_error("the source could not be opened");
    plugin.Play(player);

    ScriptedSample sample = {
        .data = Bytes(size_t{128} * 128 * 4, 1), .startHns = 0, .durationHns = kFrameHns};
    file->Push(sample);
    AllocationWatch::Attach(plugin.Module());
    const uint64_t before = AllocationWatch::AllocationCount();
    for (int index = 1; index <= kFrameCount; ++index) {
        sample.startHns = index * kFrameHns;
        if (file->Push(sample) != S_OK) throw std::runtime_error("the sink refused a frame");
    }
    // Read before RunUntil, so that polling for the last frame adds nothing.
    const uint64_t count = AllocationWatch::AllocationCount() - before;

    if (!plugin.RunUntil(player, [&] { return plugin.GetTextureTimeStamp(player) == *sample.startHns; })) {
        throw std::runtime_error("the last frame was not stored");
    }
    // A single allocation in the whole run gives 0.005, which already misses the limit of 0.
    return static_cast<double>(count) / kFrameCount;
}

const Bar sinkAllocations("sink-allocations", AtMost(0), CountAllocationsPerFrame);

}  // namespace
}  // namespace Pelora::Testing
