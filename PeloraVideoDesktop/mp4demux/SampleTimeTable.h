#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"
#include "PeloraVideoDesktop/mp4demux/RunList.h"

namespace Quen::Mp4 {

// When each sample of a track is shown, in the media's own time: before the edit list is applied.
// Times are in units of 100 ns, and the first sample is decoded at 0.
class SampleTimeTable {
public:
    // Call it once. Fails for a time scale that is not above 0.
    [[nodiscard]] bool Parse(int32_t timeScale, Atom& sampleTable);

    SampleIndex SampleCount() const { return sampleCount_; }
    int64_t TotalDuration() const { return totalDurationHns_; }
    bool HasCompositionOffsets() const { return !offsetRuns_.Runs().empty(); }

    // Both answer 0 for a sample beyond the table.
    int64_t PresentationTime(SampleIndex sample) const;
    int64_t Duration(SampleIndex sample) const;

    // Goes by decode times. Past the end it carries on at the pace of the last samples.
    SampleIndex SampleAtTime(int64_t timeHns) const;

    // Those of the first times.size() samples.
    void AllPresentationTimes(std::span<int64_t> times) const;

private:
    struct TimeRun {
        SampleIndex firstSample;
        int64_t startHns;
        int32_t deltaTicks;
        int64_t sampleDurationHns;
        int64_t searchEndHns;  // SampleAtTime answers earlier times from this run or one before it
    };

    struct OffsetRun {
        SampleIndex firstSample;
        int64_t offsetHns;
    };

    bool ParseOffsets(Atom& box);
    bool ParseTimes(Atom& box);
    int64_t ConvertSamplesToHns(uint32_t count, int32_t deltaTicks) const;
    const TimeRun* FindRun(SampleIndex sample) const;
    int64_t CompositionOffset(SampleIndex sample) const;

    int32_t timeScale_ = 0;
    SampleIndex sampleCount_ = 0;
    int64_t totalDurationHns_ = 0;
    RunList<TimeRun> timeRuns_;
    RunList<OffsetRun> offsetRuns_;
};

}  // namespace Quen::Mp4
