#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"
#include "PeloraVideoDesktop/mp4demux/TrackTime.h"

namespace Quen::Mp4 {

// What the headers of a movie and of a track's media have in common.
struct TimeHeader {
    int32_t timeScale = 0;
    int64_t durationHns = 0;
};

// All zero for a box that is missing or gives no usable time scale.
inline TimeHeader ReadTimeHeader(Atom* box) {
    if (!box) return {};
    const AtomBuffer buffer = box->Buffer();
    const bool isLong = buffer.Version() == 1;
    const auto timeScale = buffer.Field<int32_t>(isLong ? 20 : 12);
    if (timeScale <= 0) return {};
    const uint64_t ticks = isLong ? buffer.Field<uint64_t>(24) : buffer.Field<uint32_t>(16);
    return {timeScale, ConvertTicksToHns(std::min<uint64_t>(ticks, INT64_MAX), timeScale)};
}

}  // namespace Quen::Mp4
