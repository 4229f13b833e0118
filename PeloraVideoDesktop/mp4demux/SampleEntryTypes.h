#pragma once

#include "PeloraVideoDesktop/mp4demux/TrackFormat.h"

namespace Quen::Mp4 {

struct SampleEntryClass {
    TrackFormatKind kind = TrackFormatKind::None;
    std::string_view typeName = "Unknown";
    uint32_t fourCc = 0;  // of the kind Video, and of sound that is plain PCM
};

// Of the kind None for a type that is not supported.
SampleEntryClass ClassifySampleEntry(uint32_t type);

}  // namespace Quen::Mp4
