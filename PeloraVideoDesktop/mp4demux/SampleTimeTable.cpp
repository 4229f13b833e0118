/*
 * Turns the tables of sample durations and composition offsets into runs, and converts between
 * sample numbers and times with them. A presentation time is the decode time within a run plus the
 * offset for that sample. The search by time goes the other way, on decode times. Parse has to
 * come first, since it sets the time scale that the conversions use.
 */
#include "PeloraVideoDesktop/mp4demux/SampleTimeTable.h"

#include "PeloraVideoDesktop/mp4demux/TableBox.h"
#include "PeloraVideoDesktop/mp4demux/TrackTime.h"
#include "platform/FourCc.h"

namespace Quen::Mp4 {
namespace {

// Both tables list a count of samples and a value for them.
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kValueOffset = 4;

}  // namespace

bool SampleTimeTable::Parse(int32_t timeScale, Atom& sampleTable) {
    timeScale_ = timeScale;
    Atom* const times = sampleTable.FindChild(Pelora::BoxType("stts"));
    Atom* const offsets = sampleTable.FindChild(Pelora::BoxType("ctts"));
    // Offsets are parsed before times, because ParseTimes looks them up for searchEndHns.
    return timeScale > 0 && times && (!offsets || ParseOffsets(*offsets)) && ParseTimes(*times);
}

bool SampleTimeTable::ParseOffsets(Atom& box) {
    const auto table = TableBox::Open(box.Buffer(), kEntrySize);
    if (!table) return false;
    SampleIndex sample = 0;
    for (uint32_t entry = 0; entry < table->Count(); ++entry) {
        // Version 0 stores unsigned offsets; the others are read as signed, so a sample can be
        // shown before its decode time.
        const int64_t ticks = table->Version() == 0 ? int64_t{table->Field<uint32_t>(entry, kValueOffset)}
                                                    : int64_t{table->Field<int32_t>(entry, kValueOffset)};
        offsetRuns_.Append({sample, ConvertTicksToHns(ticks, timeScale_)});
        sample += table->Field<uint32_t>(entry);
    }
    // The samples that the table does not reach have no offset.
    if (HasCompositionOffsets()) offsetRuns_.Append({sample, 0});
    return true;
}

bool SampleTimeTable::ParseTimes(Atom& box) {
    const auto table = TableBox::Open(box.Buffer(), kEntrySize);
    if (!table) return false;
    __int128 totalTicks = 0;
    int64_t startHns = 0;
    int64_t searchEndHns = 0;
    for (uint32_t entry = 0; entry < table->Count(); ++entry) {
        const auto count = table->Field<uint32_t>(entry);
        const auto deltaTicks = table->Field<int32_t>(entry, kValueOffset);
        const int64_t endHns = startHns + ConvertSamplesToHns(count, std::max(deltaTicks, 1));
        // The maximum keeps these ends from falling, as the binary search in SampleAtTime needs.
        // Ten samples of 40 ms, followed by a sample with an offset of 80 ms, give an end of 480
        // ms.
        searchEndHns =
            std::max(searchEndHns, endHns + std::max<int64_t>(CompositionOffset(sampleCount_ + count), 0));
        timeRuns_.Append(
            {sampleCount_, startHns, deltaTicks, ConvertTicksToHns(deltaTicks, timeScale_), searchEndHns});

        sampleCount_ += count;
        totalTicks += int64_t{count} * deltaTicks;
        startHns = LimitTime(startHns + ConvertSamplesToHns(count, deltaTicks));
    }
    // The ticks are summed first and converted once, so the rounding of single runs does not add
    // up. A negative total becomes 0.
    totalDurationHns_ =
        ConvertTicksToHns(static_cast<int64_t>(std::clamp<__int128>(totalTicks, 0, INT64_MAX)), timeScale_);
    return true;
}

int64_t SampleTimeTable::ConvertSamplesToHns(uint32_t count, int32_t deltaTicks) const {
    // A 32-bit count times a 32-bit delta always fits in 64 bits.
    return ConvertTicksToHns(int64_t{count} * deltaTicks, timeScale_);
}

const SampleTimeTable::TimeRun* SampleTimeTable::FindRun(SampleIndex sample) const {
    // Find would answer the last run for a sample past the end, hence the check.
    return sample < sampleCount_ ? timeRuns_.Find(sample) : nullptr;
}

int64_t SampleTimeTable::CompositionOffset(SampleIndex sample) const {
    const OffsetRun* const run = offsetRuns_.Find(sample);
    return run ? run->offsetHns : 0;
}

int64_t SampleTimeTable::PresentationTime(SampleIndex sample) const {
    const TimeRun* const run = FindRun(sample);
    if (!run) return 0;
    // Counting from the start of the run avoids summing truncated durations. At 30000 ticks a
    // second and 1001 ticks a sample, sample 3 is at 1001000, not at 3 * 333666 = 1000998.
    const int64_t decodeHns = run->startHns + ConvertSamplesToHns(sample - run->firstSample, run->deltaTicks);
    return LimitTime(decodeHns + CompositionOffset(sample));
}

int64_t SampleTimeTable::Duration(SampleIndex sample) const {
    const TimeRun* const run = FindRun(sample);
    return run ? run->sampleDurationHns : 0;
}

SampleIndex SampleTimeTable::SampleAtTime(int64_t timeHns) const {
    const std::vector<TimeRun>& runs = timeRuns_.Runs();
    if (runs.empty() || timeHns < 0) return 0;
    // The last run is left out of the search, so any later time falls to it and the result can
    // always be dereferenced.
    const TimeRun& run =
        *std::ranges::upper_bound(runs.begin(), runs.end() - 1, timeHns, {}, &TimeRun::searchEndHns);
    // Rounding to the nearest tick undoes the truncation in a time that came from this table.
    const int64_t halfTicks =
        Pelora::Rescale(LimitTime(timeHns) - run.startHns, int64_t{2} * timeScale_, Pelora::kHnsPerSecond);
    // In that same track, time 333666 is 2001.996 half ticks. Cut to 2001 they give 1000 + 1 =
    // 1001 ticks, which is sample 1; whole ticks cut to 1000 would give sample 0.
    const int64_t ticks = halfTicks / 2 + halfTicks % 2;
    // Uses the same minimum of one tick as ParseTimes, which also prevents a division by zero. The
    // answer can exceed the sample count, so callers must limit it.
    return run.firstSample + ticks / std::max(run.deltaTicks, 1);
}

void SampleTimeTable::AllPresentationTimes(std::span<int64_t> times) const {
    for (SampleIndex sample = 0; sample < std::ssize(times); ++sample)
        times[sample] = PresentationTime(sample);
}

}  // namespace Quen::Mp4
