#pragma once

#include "PeloraVideoDesktop/movsource/MovBox.h"

#include <vector>

namespace Quen::MediaSources {

// The tables of one "stbl" box as the file has them, kept until a MovSampleTable is built.
struct MovSampleBoxes {
    // That many samples in a row share the value, which is in ticks of the track's time scale.
    struct Run {
        uint32_t sampleCount;
        uint32_t ticks;
    };

    struct ChunkLayout {
        uint32_t firstChunk;  // counted from 1
        uint32_t samplesPerChunk;
    };

    // Takes in one child of "stbl"; other types than the tables are passed over.
    void Read(uint32_t type, BoxBytes payload);

    uint32_t sampleCount = 0;
    uint32_t constantSampleSize = 0;  // 0: see sampleSizes
    std::vector<uint32_t> sampleSizes;
    std::vector<Run> timeToSample;
    std::vector<Run> compositionOffsets;
    std::vector<uint32_t> syncSampleNumbers;  // counted from 1
    std::vector<ChunkLayout> sampleToChunk;
    std::vector<uint64_t> chunkOffsets;
    // From the composition shift box, whose presence also makes the composition offsets signed.
    std::optional<int32_t> compositionEndTicks;
};

}  // namespace Quen::MediaSources
