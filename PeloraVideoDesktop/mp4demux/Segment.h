#pragma once

#include "PeloraVideoDesktop/mp4demux/TrackTime.h"

namespace Quen::Mp4 {

// The stretch of the movie that is delivered between two seeks.
struct Segment {
    int64_t startHns = 0;
    int64_t stopHns = kTimeLimitHns;
    double rate = 1.0;  // above 0
};

}  // namespace Quen::Mp4
