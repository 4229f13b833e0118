/*
 * Times the Hap decoder against a bare Snappy call on the same 4K picture. MeasureAgainstSnappy
 * encodes the picture in the wanted number of chunks for the decoder and in one chunk for Snappy,
 * then runs the two in turns and compares their output. With one chunk the bar limits the
 * decoder's overhead; with eight it demands a gain from the workers.
 */
#include "PeloraVideoDesktop/hap/HapDecoder.h"
#include "PeloraVideoDesktop/hap/HapFrame.h"
#include "bench/HapClip.h"
#include "bench/support/Bar.h"

#include <snappy-c.h>

#include <stdexcept>

namespace Pelora::Testing {
namespace {

using namespace Quen;

// Copies the first video packet out of the file by its position and size; at() throws if there is
// no packet or the position lies outside the file.
Bytes ReadFirstFrame(int chunkCount) {
    const std::string path = GenerateDetailedHapClip(chunkCount, 1);
    const Packet packet = ProbePackets(path, "v:0").at(0);
    const Bytes file = ReadBytes(path);
    return {&file.at(packet.filePosition), &file.at(packet.filePosition) + packet.size};
}

// The decoder on the picture in that many chunks, then bare Snappy on the same picture in one.
TimingPair MeasureAgainstSnappy(int chunkCount, benchmark::State& state) {
    const Bytes frame = ReadFirstFrame(chunkCount);
    // Snappy needs the picture as one compressed stream, which a frame cut into several chunks
    // doesn't hold.
    const Bytes wholeFrame = ReadFirstFrame(1);
    HapFrame::Section texture;
    HapFrame::FindSection(wholeFrame, 0, texture);

    HapDecoder decoder(HapDecoder::kWorkerCount, HapFormat::HapY, kHapClipWidth, kHapClipHeight);
    // Started ahead of the timing, so that creating threads isn't measured.
    decoder.StartWorkers();
    Bytes decoded(decoder.DecodedSize()), expected(decoder.DecodedSize());
    bool isGood = true;
    const TimingPair timings = MeasureInTurns(
        200, [&] { isGood &= decoder.Decode(frame.data(), frame.size(), decoded.data(), decoded.size()); },
        [&] {
            // Snappy reads the capacity from length and writes the decoded size back, so it is set
            // again in each round.
            size_t length = expected.size();
            isGood &= snappy_uncompress(reinterpret_cast<const char*>(texture.payload.data()),
                                        texture.payload.size(), reinterpret_cast<char*>(expected.data()),
                                        &length) == SNAPPY_OK;
        });
    // isGood gathers the result of all 200 rounds, so one failure among them is enough to throw.
    if (!isGood || decoded != expected) throw std::runtime_error("the frame did not decode");
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    state.counters["decoder_ms"] = timings.firstSeconds * 1000;
    state.counters["snappy_ms"] = timings.secondSeconds * 1000;
    return timings;
}

// Decoder over Snappy: 11 ms against 10 ms is just at the limit.
const Bar oneChunk("hap-one-chunk", AtMost(1.1), [](benchmark::State& state) {
    const auto [decoderSeconds, snappySeconds] = MeasureAgainstSnappy(1, state);
    return decoderSeconds / snappySeconds;
});

// The other way up, as a speed-up: 20 ms for Snappy and 8 ms for the decoder give 2.5.
const Bar eightChunks("hap-eight-chunks", AtLeast(2.5), [](benchmark::State& state) {
    const auto [decoderSeconds, snappySeconds] = MeasureAgainstSnappy(8, state);
    return snappySeconds / decoderSeconds;
});

}  // namespace
}  // namespace Pelora::Testing
