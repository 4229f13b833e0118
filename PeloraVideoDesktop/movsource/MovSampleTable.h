#pragma once

#include "PeloraVideoDesktop/movsource/MovSampleBoxes.h"

namespace Quen::MediaSources {

struct MovSampleEntry {
    uint32_t size = 0;
    bool isSync = false;
    uint64_t fileOffset = 0;
    int64_t timeHns = 0;
    int64_t durationHns = 0;
};

// Damaged files declare times whose sums do not fit.
int64_t AddSaturating(int64_t first, int64_t second);

// Truncated towards zero and saturating.
int64_t ConvertTicksToHns(double ticks, uint32_t timeScale);

// The samples of a track by index, flattened once so that a read is a look-up. Never changes after that.
class MovSampleTable {
public:
    enum class Kind { Video, Sound };

    MovSampleTable() = default;
    // Throws MovError or std::bad_alloc. The table that results is never empty.
    MovSampleTable(const MovSampleBoxes& boxes, Kind kind, uint32_t timeScale, uint64_t fileSize);

    uint32_t Count() const { return count_; }
    // The index must be below Count.
    MovSampleEntry At(uint32_t index) const;
    // The first sample but sample 0 that starts at or after the time; Count when there is none.
    uint32_t FindFirstAtOrAfter(int64_t timeHns) const;

private:
    struct Chunk {
        uint32_t firstSample;
        uint64_t fileOffset;
    };

    void BuildUniformChunks(const MovSampleBoxes& boxes);
    void BuildSampleTimes(const MovSampleBoxes& boxes, Kind kind);
    void ApplyCompositionOffsets(const MovSampleBoxes& boxes);
    void BuildSampleOffsets(const MovSampleBoxes& boxes);
    void BuildSyncFlags(const MovSampleBoxes& boxes);

    uint32_t count_ = 0;
    uint32_t timeScale_ = 0;
    bool isInTimeOrder_ = true;
    std::vector<MovSampleEntry> entries_;

    // PCM has a sample for every audio frame, which would make five gigabytes of entries an hour. A sound
    // track whose samples are all alike keeps only its chunks, and no entries.
    std::vector<Chunk> uniformChunks_;
    uint32_t uniformSize_ = 0;
    uint32_t uniformTicks_ = 0;
};

}  // namespace Quen::MediaSources
