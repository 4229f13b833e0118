#pragma once

#include "PeloraVideoDesktop/movsource/AlignedReadBuffer.h"
#include "PeloraVideoDesktop/movsource/MovTrack.h"

#include <functional>
#include <mutex>

namespace Quen::MediaSources {

struct MovSampleTimes {
    int64_t timeHns = 0;
    int64_t durationHns = 0;
};

// Reads a QuickTime file that holds Hap or NotchLC video. The tracks do not change between Parse and
// Close, and in that time any thread may look at them and read samples.
class MovParser {
public:
    // The file is borrowed until Close.
    MovResult Open(Pelora::ByteSource& file);
    MovResult Parse();
    void Close();

    // Without the tracks that cannot be served. After a failed Parse, those that were read before the fault.
    std::span<const MovTrack> Tracks() const { return tracks_; }
    const MovTrack* FindTrack(uint32_t trackId) const;
    bool HasHapOrNotchTrack() const;
    std::optional<int64_t> GetDuration(uint32_t trackId) const;
    std::optional<uint32_t> GetAudioTrackId() const;

    // The sample to start from: the last one that starts before the time, so the time of a sample selects
    // the one before it. Fails when no later sample follows, with the index left at the last one.
    MovResult FindSampleAtTime(uint32_t trackId, int64_t timeHns, int64_t& sampleTimeHns,
                               uint32_t& index) const;

    // Empty unless the sample exists, has bytes and lies inside the file.
    std::optional<uint32_t> GetSampleSize(uint32_t trackId, uint32_t index) const;

    // Both advance the index when they succeed, and answer NothingRead at the end of the track.
    // The destination must have the size of the sample.
    MovResult ReadSample(uint32_t trackId, uint32_t& index, std::span<uint8_t> destination,
                         MovSampleTimes& times);
    // Fills the buffer with samples that lie back to back in the file. The first may exceed the maximum.
    MovResult ReadContiguousSamples(uint32_t trackId, AlignedReadBuffer& buffer, uint32_t& index,
                                    uint32_t maximumBytes, MovSampleTimes& times);

    uint32_t ReadBufferCapacity() const { return readBuffer_.Capacity(); }

private:
    // False when the reading failed. The track is then left out, as the file may still hold video that
    // can be served; the first such failure is what Parse answers when none is left.
    bool TryReadTrack(const std::function<void()>& read);
    void ReadTopLevelBoxes();
    void ReadMovie(uint64_t offset, const Pelora::BoxHeader& header);

    std::mutex fileLock_;  // a file has one position
    Pelora::ByteSource* file_ = nullptr;
    AlignedReadBuffer readBuffer_;
    std::vector<MovTrack> tracks_;
    MovTiming movieTiming_;
    std::optional<MovResult> firstSkipped_;
};

}  // namespace Quen::MediaSources
