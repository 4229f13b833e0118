#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"
#include "PeloraVideoDesktop/mp4demux/RunList.h"

#include <optional>

namespace Quen::Mp4 {

// Where each sample of a track lies in the file, and how long it is.
class SampleSizeTable {
public:
    // Call it once.
    [[nodiscard]] bool Parse(Atom& sampleTable);

    SampleIndex SampleCount() const { return sampleCount_; }
    // 0 when every sample has a size of its own.
    uint32_t FixedSize() const { return fixedSize_; }
    uint32_t LargestSize() const { return largestSize_; }
    uint32_t Size(SampleIndex sample) const;
    // Empty for a sample that the chunk tables do not place.
    std::optional<uint64_t> SampleOffset(SampleIndex sample) const;

    // For sound whose samples are single frames, of which a buffer should take a whole chunk.
    void SetFrameSize(uint32_t frameSize);

private:
    struct ChunkRun {
        SampleIndex firstSample;
        uint32_t firstChunk;
        uint32_t samplesPerChunk;
    };

    bool ParseSizes(Atom& box);
    bool ParseChunkRuns(Atom& box);
    template <class Offset>
    bool ParseChunkOffsets(Atom& box);
    uint64_t BytesBefore(SampleIndex sample) const;

    SampleIndex sampleCount_ = 0;
    uint32_t fixedSize_ = 0;
    uint32_t largestSize_ = 0;
    std::vector<uint64_t> listedBytesBefore_ = {0};  // for each sample, and for the end
    RunList<ChunkRun> chunkRuns_;
    std::vector<uint64_t> chunkOffsets_;
};

}  // namespace Quen::Mp4
