#pragma once

#include "PeloraVideoDesktop/mp4demux/Mp4Track.h"

namespace Quen::Mp4 {

// The tracks of a file that can be delivered. A damaged file has fewer of them, or none.
class Mp4Presentation {
public:
    // Copies all that it needs: the reader is not used afterwards.
    explicit Mp4Presentation(AtomReader& file);

    int64_t Duration() const { return header_.durationHns; }
    const std::vector<std::shared_ptr<const Mp4Track>>& Tracks() const { return tracks_; }
    int32_t SkippedTrackCount() const { return skippedTrackCount_; }

private:
    TimeHeader header_;
    std::vector<std::shared_ptr<const Mp4Track>> tracks_;
    int32_t skippedTrackCount_ = 0;
};

}  // namespace Quen::Mp4
