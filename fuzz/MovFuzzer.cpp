/*
 * Parses the input as a movie in memory, then reads on in each track from its start, its middle
 * and the latest time there is. Input that does not open or parse is passed over, and a broken
 * promise of the parser aborts.
 */
#include "PeloraVideoDesktop/movsource/MovParser.h"

#include <cstdlib>

namespace {

using namespace Quen::MediaSources;

// Bounds the work that one track can cause, however many samples its tables claim.
constexpr int kReadsAfterEachSeek = 16;

// What the streams rely on: a sample that has a size can be read, and a read moves the index on.
void ReadFrom(MovParser& parser, uint32_t trackId, uint32_t index) {
    AlignedReadBuffer buffer;
    MovSampleTimes times;
    for (int read = 0; read < kReadsAfterEachSeek; ++read) {
        const uint32_t before = index;
        if (const std::optional<uint32_t> size = parser.GetSampleSize(trackId, index)) {
            std::vector<uint8_t> bytes(*size);
            if (parser.ReadSample(trackId, index, bytes, times) != MovResult::Ok) std::abort();
            // Puts the index back, so that the contiguous read starts at the same sample as the
            // single one.
            index = before;
        }
        const uint32_t limit = parser.FindTrack(trackId)->sound.averageBytesPerSecond;
        if (parser.ReadContiguousSamples(trackId, buffer, index, limit, times) != MovResult::Ok) return;
        // A stream would loop for ever on a read that succeeds without moving on.
        if (index <= before || buffer.Data().empty()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Pelora::MemoryByteSource file({data, size});
    MovParser parser;
    if (parser.Open(file) != MovResult::Ok || parser.Parse() != MovResult::Ok) return 0;
    for (const MovTrack& track : parser.Tracks()) {
        for (const int64_t timeHns : {int64_t{0}, track.durationHns / 2, INT64_MAX}) {
            int64_t sampleTimeHns = 0;
            uint32_t index = 0;
            parser.FindSampleAtTime(track.id, timeHns, sampleTimeHns, index);
            ReadFrom(parser, track.id, index);
        }
    }
    return 0;
}
