#pragma once

#include "PeloraVideoDesktop/mp4demux/Mp4Track.h"
#include "PeloraVideoDesktop/mp4demux/Segment.h"

namespace Quen::Mp4 {

// What goes into one delivered buffer: a sample, or neighbouring frames of packed audio.
struct StoredSample {
    uint64_t offset;
    uint64_t size;
    int64_t movieTimeHns;
    int64_t durationHns;
    bool isSyncPoint;
};

// Goes through the samples that one segment of a track delivers, from the sync sample before its start.
class SegmentWalk {
public:
    // Whether samples of under four bytes, or of no duration, are delivered.
    enum class TinySamples { Skip, Keep };

    // The track is borrowed.
    SegmentWalk(const Mp4Track& track, const Segment& segment, int64_t movieDurationHns,
                TinySamples tinySamples);

    bool IsAtEnd() const { return !position_ || movieTimeHns_ >= stopHns_; }

    // The other two must not be called at the end.

    // Jumps to later sync samples to make up for the lateness; true when it did. The sample that it
    // reaches is due at once, so it keeps the time of the one that it left.
    bool SkipLateSamples(int64_t latenessHns);

    // The current sample, or nothing when that is not to be delivered. Moves on in either case.
    std::optional<StoredSample> Take(size_t bufferSize);

private:
    void MoveTo(std::optional<TrackPosition> position);
    void GatherFrames(StoredSample& gathered, size_t bufferSize);

    const Mp4Track& track_;
    const int64_t stopHns_;
    const double rate_;
    const TinySamples tinySamples_;
    const SampleIndex lastSample_;
    std::optional<TrackPosition> position_;
    int64_t movieTimeHns_ = 0;
    int64_t durationHns_ = 0;
};

}  // namespace Quen::Mp4
