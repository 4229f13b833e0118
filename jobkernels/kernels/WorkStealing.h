#pragma once

#include "jobkernels/Engine.h"
#include "jobkernels/kernels/Builds.h"

namespace Pelora::Kernels::PELORA_THIS_BUILD {

// Visits each index that the engine hands to this worker.
void ForEachStolenIndex(WorkRanges* ranges, int32_t worker, auto visit) {
    int32_t begin = 0;
    int32_t end = 0;
    while (engine.getWorkStealingRange(ranges, worker, begin, end)) {
        for (int32_t index = begin, last = end; index < last; ++index) visit(index);
    }
}

}  // namespace Pelora::Kernels::PELORA_THIS_BUILD
