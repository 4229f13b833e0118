#include "jobkernels/kernels/Scalar.h"
#include "jobkernels/kernels/WorkStealing.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {
namespace {

constexpr int64_t kBinsPerBlock = 64;

// Saturates instead of overflowing: a huge depth lies beyond every bin, and a NaN before them all.
int64_t FindBin(const LightZBinRecord& job, float depth) {
    constexpr float kBeyondAnyOffset = 0x1p40f;
    const float position = job.binScale * SquareRoot(depth);
    return static_cast<int64_t>(Min(Max(position, -kBeyondAnyOffset), kBeyondAnyOffset)) - job.binOffset;
}

void FillBlock(const LightZBinRecord& job, int32_t block) {
    const int64_t begin = block * kBinsPerBlock;
    const int64_t end = Min<int64_t>(begin + kBinsPerBlock, job.bins.length);
    for (int64_t bin = begin; bin < end; ++bin) job.bins[bin] = {DepthBin::kNoLight, DepthBin::kNoLight};

    for (int32_t light = 0; light < job.depthRanges.length; ++light) {
        const int64_t first = Max(FindBin(job, job.depthRanges[light].nearDepth), begin);
        const int64_t last = Min(FindBin(job, job.depthRanges[light].farDepth), end - 1);
        // The lights come in ascending order, so the latest is the highest.
        const auto index = static_cast<uint16_t>(light);
        for (int64_t bin = first; bin <= last; ++bin)
            job.bins[bin] = {Min(job.bins[bin].lowestLight, index), index};
    }
}

}  // namespace

void LightZBinJob(const LightZBinRecord& job, void*, void*, WorkRanges* ranges, int32_t worker) {
    ForEachStolenIndex(ranges, worker, [&](int32_t block) { FillBlock(job, block); });
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
