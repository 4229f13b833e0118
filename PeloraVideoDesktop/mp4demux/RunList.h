#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace Quen::Mp4 {

// Counted from 0.
using SampleIndex = int64_t;

// Stretches of samples that have something in common, in the order of their member firstSample. A walk
// from sample to sample costs the same however long the list is. Lookups may run on several threads.
template <class Run>
class RunList {
public:
    void Append(const Run& run) { runs_.push_back(run); }
    const std::vector<Run>& Runs() const { return runs_; }

    // How many runs start at or before the sample.
    size_t CountStarted(SampleIndex sample) const {
        size_t count = cursor_.load(std::memory_order_relaxed);
        if (IsAnswer(count, sample)) return count;
        if (!IsAnswer(++count, sample))
            count = std::ranges::upper_bound(runs_, sample, {}, &Run::firstSample) - runs_.begin();
        cursor_.store(count, std::memory_order_relaxed);
        return count;
    }

    // The last run that starts at or before the sample, or null.
    const Run* Find(SampleIndex sample) const {
        const size_t count = CountStarted(sample);
        return count == 0 ? nullptr : &runs_[count - 1];
    }

private:
    bool IsAnswer(size_t count, SampleIndex sample) const {
        return count <= runs_.size() && (count == 0 || runs_[count - 1].firstSample <= sample) &&
               (count == runs_.size() || sample < runs_[count].firstSample);
    }

    std::vector<Run> runs_;
    mutable std::atomic<size_t> cursor_ = 0;  // only a hint: any value is safe
};

}  // namespace Quen::Mp4
