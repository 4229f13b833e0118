#pragma once

#include "PeloraVideoDesktop/movsource/MovSampleTable.h"
#include "PeloraVideoDesktop/movsource/MovSoundDescription.h"

namespace Quen::MediaSources {

// What the movie header and a track's media header both declare.
struct MovTiming {
    uint32_t timeScale = 0;
    uint64_t durationTicks = 0;
};

struct MovTrack {
    bool IsVideo() const { return handlerType == BoxType("vide"); }
    bool IsSound() const { return handlerType == BoxType("soun"); }
    bool IsHapOrNotch() const { return IsVideo() && codec != 0; }

    // Turns the boxes into the duration and the samples, and drops them. What the track's own timing
    // leaves at 0 is taken from the movie's.
    void Flatten(const MovTiming& movie, uint64_t fileSize);

    uint32_t id = 0;
    uint32_t handlerType = 0;
    uint32_t codec = 0;  // as a box type; 0 for a track that is never served
    uint32_t width = 0;
    uint32_t height = 0;
    MovSoundDescription sound;
    MovTiming timing;
    MovSampleBoxes boxes;

    int64_t durationHns = 0;
    MovSampleTable samples;
};

// These take a box's payload and throw MovError or std::bad_alloc.
MovTiming ReadMovieHeader(BoxBytes payload);
MovTrack ReadTrack(BoxBytes payload);

}  // namespace Quen::MediaSources
