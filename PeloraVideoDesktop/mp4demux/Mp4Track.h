#pragma once

#include "PeloraVideoDesktop/mp4demux/SampleSizeTable.h"
#include "PeloraVideoDesktop/mp4demux/SampleTimeTable.h"
#include "PeloraVideoDesktop/mp4demux/SyncSampleTable.h"
#include "PeloraVideoDesktop/mp4demux/TimeHeader.h"
#include "PeloraVideoDesktop/mp4demux/TrackFormat.h"

#include <string>

namespace Quen::Mp4 {

// Shows a stretch of the media, from mediaTimeHns on, at startHns of the movie.
struct EditListEntry {
    static constexpr int64_t kEmpty = -1;

    int64_t EndHns() const { return startHns + durationHns; }

    int64_t durationHns;
    int64_t mediaTimeHns;
    int64_t startHns;
};

// Several edits may show the same sample.
struct TrackPosition {
    bool operator==(const TrackPosition&) const = default;

    size_t edit;
    SampleIndex sample;
};

// One track of a movie. It does not change once it is built, so any thread may use it.
class Mp4Track {
public:
    enum class Snap { No, ToSyncSample };

    static constexpr uint32_t kSyncPointFlag = 0x1;
    static constexpr uint32_t kTimeValidFlag = 0x10;

    // The index counts the movie's tracks, supported or not.
    Mp4Track(Atom& trackBox, const TimeHeader& movie, uint64_t fileLength, size_t index);

    // Nothing else may be asked of a track that is not.
    bool IsSupported() const { return !name_.empty(); }

    const std::string& Name() const { return name_; }
    const TrackFormat& Format() const { return format_; }
    const SampleSizeTable& Sizes() const { return sizes_; }
    const SyncSampleTable& SyncSamples() const { return syncSamples_; }
    const SampleTimeTable& Times() const { return times_; }
    const std::vector<EditListEntry>& Edits() const { return edits_; }
    // Uncompressed sound whose samples are single frames.
    bool IsPackedAudio() const { return isPackedAudio_; }

    // These three believe the tables only as far as the file's length allows.
    SampleIndex SampleCount() const;
    SampleIndex TimedSampleCount() const;
    uint32_t LargestSampleSize() const;
    // False for bytes that lie past the end of the file, as long as it was when the track was read.
    bool IsInFile(uint64_t offset, uint64_t size) const {
        const auto length = static_cast<uint64_t>(fileLength_);
        return offset <= length && size <= length - offset;
    }

    // Both answer nothing at the end of the track.
    std::optional<TrackPosition> SampleAtTime(int64_t movieTimeHns, Snap snap) const;
    std::optional<TrackPosition> NextSample(TrackPosition position) const;

    int64_t MovieTime(TrackPosition position) const;
    // The movie time of the sync sample from which that time is decoded; without one, the time itself.
    int64_t SnapToSyncSample(int64_t movieTimeHns) const;

    // Media times and flags of the first samples. The two spans are of one length.
    void PresentationTimes(std::span<int64_t> times, std::span<uint32_t> flags) const;

private:
    bool ParseMedia(Atom& mediaBox, const TimeHeader& movie);
    bool ParseEdits(Atom& trackBox, const TimeHeader& movie);
    void DetectPackedAudio();
    int64_t AverageSampleDuration(const TimeHeader& movie) const;
    void SnapFrameDuration(int64_t averageHns);
    std::optional<SampleIndex> FindShownSample(int64_t mediaTimeHns) const;

    std::string name_;
    int64_t fileLength_;
    int32_t timeScale_ = 0;
    TrackFormat format_;
    SampleSizeTable sizes_;
    SyncSampleTable syncSamples_;
    SampleTimeTable times_;
    std::vector<EditListEntry> edits_;
    bool isPackedAudio_ = false;
};

}  // namespace Quen::Mp4
