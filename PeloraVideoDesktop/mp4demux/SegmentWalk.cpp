/*
 * Walks through one track from the sync sample at or before the segment's start until the stop
 * time or the end of the movie. MoveTo sets the position together with its time and duration, and
 * Take describes the current sample and steps on. A caller checks IsAtEnd before each
 * SkipLateSamples or Take, as both use the position unchecked.
 */
#include "PeloraVideoDesktop/mp4demux/SegmentWalk.h"

namespace Quen::Mp4 {

SegmentWalk::SegmentWalk(const Mp4Track& track, const Segment& segment, int64_t movieDurationHns,
                         TinySamples tinySamples)
    : track_(track),
      stopHns_(std::min(segment.stopHns, movieDurationHns)),
      rate_(segment.rate),
      tinySamples_(tinySamples),
      lastSample_(std::min(
          {track.Times().SampleAtTime(stopHns_), track.SampleCount() - 1, track.TimedSampleCount() - 1})) {
    MoveTo(track.SampleAtTime(segment.startHns, Mp4Track::Snap::ToSyncSample));
}

void SegmentWalk::MoveTo(std::optional<TrackPosition> position) {
    position_ = position;
    if (!position) return;
    movieTimeHns_ = track_.MovieTime(*position);
    // A sample is cut off where its edit ends: one of 40 ms that starts 20 ms before the end lasts
    // 20 ms.
    durationHns_ = std::min(track_.Times().Duration(position->sample),
                            track_.Edits()[position->edit].EndHns() - movieTimeHns_);
}

bool SegmentWalk::SkipLateSamples(int64_t latenessHns) {
    const int64_t frameHns = DivideByRate(std::max<int64_t>(durationHns_, 0), rate_);
    int64_t budgetHns = LimitTime(latenessHns);
    // More than two frames behind, it aims one frame further. With frames of 40 ms, all sync
    // samples, a lateness of 100 ms becomes 140 and skips three frames instead of two.
    if (budgetHns > 2 * frameHns) budgetHns += frameHns;

    const SampleTimeTable& times = track_.Times();
    SampleIndex& current = position_->sample;
    const SampleIndex first = current;
    while (budgetHns > frameHns / 2) {
        const std::optional<SampleIndex> candidate = track_.SyncSamples().SyncAfter(current);
        if (!candidate || *candidate > lastSample_) break;
        const int64_t gapHns =
            DivideByRate(times.PresentationTime(*candidate) - times.PresentationTime(current), rate_);
        // A longer jump must land nearer to the target than staying would: a gap of 1000 ms is
        // taken with a budget of 600 ms, but not with 400.
        if (*candidate != current + 1 && gapHns / 2 >= budgetHns) break;
        budgetHns = LimitTime(budgetHns - gapHns);
        current = *candidate;
    }
    return current != first;
}

std::optional<StoredSample> SegmentWalk::Take(size_t bufferSize) {
    constexpr uint64_t kSmallestUsualSize = 4;
    const SampleIndex index = position_->sample;
    const std::optional<uint64_t> offset =
        index < track_.SampleCount() ? track_.Sizes().SampleOffset(index) : std::nullopt;
    StoredSample sample = {.offset = offset.value_or(0),
                           .size = track_.Sizes().Size(index),
                           .movieTimeHns = movieTimeHns_,
                           .durationHns = durationHns_,
                           .isSyncPoint = track_.SyncSamples().SyncBefore(index) == index};
    // The sample was described before this step, which overwrites its time and duration. Stepping
    // before the checks means a rejected sample is not met again, and GatherFrames starts at the
    // following frame.
    MoveTo(track_.NextSample(*position_));
    if (!offset || sample.size == 0) return std::nullopt;

    if (track_.IsPackedAudio()) {
        GatherFrames(sample, bufferSize);
    } else if (tinySamples_ == TinySamples::Skip &&
               (sample.size < kSmallestUsualSize || sample.durationHns < 1)) {
        return std::nullopt;
    }
    return sample;
}

void SegmentWalk::GatherFrames(StoredSample& gathered, size_t bufferSize) {
    const SampleSizeTable& sizes = track_.Sizes();
    // A frame joins while it fits in the buffer, starts before the stop time and lies right behind
    // the last one in the file. After 4 bytes at offset 1000, the next must be at 1004, so one
    // read can fetch them all.
    while (!IsAtEnd() && gathered.size + sizes.FixedSize() <= bufferSize &&
           position_->sample < track_.SampleCount() &&
           sizes.SampleOffset(position_->sample) == gathered.offset + gathered.size) {
        gathered.size += sizes.FixedSize();
        gathered.durationHns = LimitTime(gathered.durationHns + durationHns_);
        MoveTo(track_.NextSample(*position_));
    }
}

}  // namespace Quen::Mp4
