#include "bench/support/Bar.h"
#include "tests/host/SteppedPlayer.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/ProcessUsage.h"
#include "tests/transforms/TestSound.h"

#include <stdexcept>

namespace Pelora::Testing {
namespace {

constexpr double kMebibyte = 1 << 20;

// The plugin's own allocations while ten seconds of sound go into the ring and come out again.
const Bar kGrabAllocations("grab-allocations", AtMost(0), [](benchmark::State& state) {
    StandInRig rig;
    const SteppedPlayer player(rig, TestSound("s24le", 6).Repeat(11),
                               {.audioOutput = AudioOutputMode::Captured});
    rig.plugin.Play(player);
    player.RunFrame();
    std::vector<float> buffer(2 * 480);
    const auto count = static_cast<int32_t>(buffer.size());

    // Attached once the player, its first frame and the buffer exist, so that set-up stays out of
    // the count.
    AllocationWatch::Attach(rig.plugin.Module());
    const uint64_t before = AllocationWatch::AllocationCount();
    constexpr int kGrabCount = 1'000;
    for (int grab = 0; grab < kGrabCount; ++grab) {
        // The clock moves 0.01 s for 480 frames of two samples, so the ring is emptied at 48 kHz,
        // as fast as it should fill.
        player.Engine().AdvanceClock(0.01);
        if (rig.plugin.GrabAudio(player, buffer.data(), count, 2) != count || buffer[0] == 0)
            throw std::runtime_error("no sound was captured");
    }
    state.counters["grabs"] = kGrabCount;
    return static_cast<double>(AllocationWatch::AllocationCount() - before);
});

// In MiB. The players stay open, so that none is served from what another has given back.
const Bar kCaptureMemory("capture-memory", AtMost(16), [](benchmark::State& state) {
    StandInRig rig;
    const Recording recording = TestSound("s16le", 2).Repeat(1);
    // Takes the one-time costs of a first player, which would otherwise be charged to the audible
    // one.
    const SteppedPlayer warmUp(rig, recording);
    const int64_t atFirst = MeasureResidentBytes();
    const SteppedPlayer audible(rig, recording);
    const int64_t withAudible = MeasureResidentBytes();
    const SteppedPlayer capturing(rig, recording, {.audioOutput = AudioOutputMode::Captured});
    const int64_t withBoth = MeasureResidentBytes();
    if (rig.plugin.GetAudioBufferedSampleCount(capturing) == 0)
        throw std::runtime_error("no sound was captured");
    const double audibleMiB = state.counters["audible_MiB"] = (withAudible - atFirst) / kMebibyte;
    const double capturingMiB = state.counters["capturing_MiB"] = (withBoth - withAudible) / kMebibyte;
    // What capturing adds to a player: 30 MiB against 18 MiB would give 12, within the limit of
    // 16.
    return capturingMiB - audibleMiB;
});

}  // namespace
}  // namespace Pelora::Testing
