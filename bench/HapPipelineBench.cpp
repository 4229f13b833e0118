/*
 * Compares playing a long Hap clip through the media source and the decoder with FFmpeg decoding
 * the same file. RunPipeline pulls samples from the source, feeds them when the decoder asks and
 * returns frames as they become ready. It throws unless all 200 frames come out with none dropped,
 * so speed can't be bought with lost pictures. The bar takes the best of three rounds for either
 * side.
 */
#include "bench/HapClip.h"
#include "bench/support/Bar.h"
#include "tests/hap/DecoderClient.h"
#include "tests/movsource/OpenedMovSource.h"
#include "tests/standins/mediaengine/MediaSourceFeed.h"
#include "tests/support/Shell.h"

#include <algorithm>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

constexpr int kDistinctFrameCount = 4;
constexpr int kFrameCount = 200;
constexpr int kRounds = 3;

std::string WriteLongClip() {
    const std::string path = TemporaryPath("long.mov");
    // stream_loop counts the repeats after the first pass: 200 / 4 - 1 = 49, so 50 passes of 4
    // frames make 200.
    CaptureShell("ffmpeg -v error -stream_loop " + std::to_string(kFrameCount / kDistinctFrameCount - 1) +
                 " -i " + Quote(GenerateDetailedHapClip(1, kDistinctFrameCount)) + " -c copy " + Quote(path));
    return path;
}

// By FFmpeg's own clock, which leaves out the start of the program.
double TimeFfmpeg(const std::string& path) {
    // The benchmark line goes to stderr, hence 2>&1. sed leaves text such as 1.250s, of which stod
    // reads the number and ignores the unit; with no such line stod throws.
    const Bytes output = CaptureShell("ffmpeg -nostats -benchmark -i " + Quote(path) +
                                      " -f null - 2>&1 | sed -n 's/.*rtime=//p'");
    return std::stod(std::string(output.begin(), output.end()));
}

// From opening the file to the last ready frame, each of which is given back at once.
void RunPipeline(const std::string& path) {
    const OpenedMovSource source(path);
    ThrowIfFailed(source.result);
    const std::unique_ptr<SampleFeed> feed = MakeMediaSourceFeed(source.source);
    DecoderClient decoder;
    decoder.Start(feed->Describe().streams.at(0).type.Get());
    feed->Start(0, {true});

    size_t readyCount = 0;
    // next holds at most one sample, pulled ahead and kept until the decoder requests input.
    // Output is served before input, so that finished frames go back and free the decoder to go
    // on.
    for (Pulled next; !next.isEnd;) {
        if (!next.sample) next = feed->Pull(0);
        if (decoder.CountOutputOffers() > 0) {
            decoder->GetSink()->PresentFrameAtTime(ReadSampleTime(decoder.Take()));
            ++readyCount;
        } else if (next.sample && decoder.CountInputRequests() > 0) {
            // The exchange leaves next empty, which makes the following pass pull again.
            decoder.Feed(std::exchange(next, {}).sample.Get());
        } else {
            Sleep(1);
        }
    }
    // The loop stops at the end of the source, when frames may still be inside the decoder; Drain
    // brings those out.
    readyCount += decoder.Drain().size();
    if (readyCount != kFrameCount || decoder.ReadCounters().dropped != 0)
        throw std::runtime_error("frames were dropped");
}

const Bar pipeline("hap-pipeline", AtLeast(3), [](benchmark::State& state) {
    const std::string path = WriteLongClip();
    double ourSeconds = 1e9, ffmpegSeconds = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        ourSeconds = std::min(ourSeconds, MeasureSeconds([&] { RunPipeline(path); }));
        ffmpegSeconds = std::min(ffmpegSeconds, TimeFfmpeg(path));
    }
    state.counters["fps"] = kFrameCount / ourSeconds;
    state.counters["ffmpeg_fps"] = kFrameCount / ffmpegSeconds;
    // A speed-up over FFmpeg: 1.5 s against 0.5 s gives 3.
    return ffmpegSeconds / ourSeconds;
});

}  // namespace
}  // namespace Pelora::Testing
