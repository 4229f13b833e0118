/*
 * Holds the MP4 demultiplexer to two promises: walking a track costs about the same per sample at
 * any length, and reading a whole file takes no longer than FFmpeg. The walk bar parses a long and
 * a short movie beforehand and times SegmentWalk alone. The demux bar times a complete graph from
 * set-up to teardown against an ffmpeg process that copies the streams. Sample counts are checked
 * in both, so that a walk or graph that ends early fails.
 */
#include "PeloraVideoDesktop/mp4demux/Mp4Presentation.h"
#include "PeloraVideoDesktop/mp4demux/SegmentWalk.h"
#include "bench/support/Bar.h"
#include "tests/mp4demux/DemuxGraph.h"
#include "tests/support/Shell.h"
#include "tests/support/TestMedia.h"

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;

constexpr int kFrameRate = 30;
constexpr int kClipSeconds = 20;

// H.264 with B-frames at about 2 Mbit/s and AAC, or the video alone in tiny frames.
std::string GenerateMovie(int seconds, bool isTiny) {
    const std::string clip = GenerateNumberedClip(
        {.width = isTiny ? 32 : 640,
         .height = isTiny ? 32 : 360,
         .frameRate = kFrameRate,
         .frameCount = kClipSeconds * kFrameRate,
         .videoOptions =
             std::string(
                 "-c:v libx264 -preset veryfast -g 30 -x264-params bframes=3:b-adapt=0 -pix_fmt yuv420p") +
             (isTiny ? "" : " -b:v 2M"),
         .audioOptions = isTiny ? "" : "-c:a aac"});
    return GenerateMedia("movie.mp4", "-stream_loop " + std::to_string(seconds / kClipSeconds - 1) + " -i " +
                                          Quote(clip) + " -c copy");
}

Mp4Presentation Parse(const std::string& path) {
    const Bytes bytes = ReadBytes(path);
    MemoryByteSource file(bytes);
    return Mp4Presentation(file);
}

// Counts the samples that Take hands out until the end of the track. The check on composition
// offsets makes sure that the clip really has reordered frames, the harder case.
void WalkWholeTrack(const Mp4Presentation& presentation) {
    const Mp4Track& track = *presentation.Tracks().at(0);
    SampleIndex count = 0;
    for (SegmentWalk walk(track, {}, presentation.Duration(), SegmentWalk::TinySamples::Keep);
         !walk.IsAtEnd();)
        count += walk.Take(track.LargestSampleSize()).has_value();
    if (count != track.SampleCount() || !track.Times().HasCompositionOffsets())
        throw std::runtime_error("not every sample of a reordered track was walked");
}

// The short track is walked so often that both timings cover the same number of samples.
const Bar walkBar("mp4-walk", AtMost(2), [](benchmark::State& state) {
    const Mp4Presentation twoHours = Parse(GenerateMovie(7200, true));
    const Mp4Presentation oneMinute = Parse(GenerateMovie(60, true));
    const auto [longSeconds, shortSeconds] = MeasureInTurns(
        20, [&] { WalkWholeTrack(twoHours); },
        [&] {
            // 120 walks of 60 s match the 7200 s of the long track: 216,000 samples on either side
            // at 30 a second.
            for (int minute = 0; minute < 120; ++minute) WalkWholeTrack(oneMinute);
        });
    state.counters["long_ns_per_sample"] = longSeconds * 1e9 / (7200 * kFrameRate);
    state.counters["short_ns_per_sample"] = shortSeconds * 1e9 / (7200 * kFrameRate);
    // Near 1 when the cost per sample doesn't depend on length; a search from the start for each
    // sample would push it far up.
    return longSeconds / shortSeconds;
});

// From building the graph to taking it down. Answers the number of samples that arrived.
size_t DemultiplexWholeFile(const std::string& path) {
    DemuxGraph graph(path);
    RecordingPin& video = graph.AddSink(1);
    RecordingPin& audio = graph.AddSink(2);
    // Set before Run, so that the pins already count when the first sample arrives.
    video.CountOnly();
    audio.CountOnly();
    graph.Run();
    return video.WaitForEnd().sampleCount + audio.WaitForEnd().sampleCount;
}

const Bar demuxBar("mp4-demux", AtMost(1), [](benchmark::State& state) {
    const std::string path = GenerateMovie(600, false);
    size_t sampleCount = 0;
    int status = 0;
    // sampleCount keeps the last round's value, while status gathers a failure from any round.
    const auto [ownSeconds, ffmpegSeconds] = MeasureInTurns(
        7, [&] { sampleCount = DemultiplexWholeFile(path); },
        [&] { status |= RunShell("ffmpeg -v error -nostdin -i " + Quote(path) + " -c copy -f null -"); });

    const auto countShown = [&](const char* stream) {
        // Packets before time zero, such as an AAC encoder's priming, need not arrive. They may,
        // though, so the check asks for at least this many samples and not for an exact number.
        return std::ranges::count_if(ProbePackets(path, stream),
                                     [](const Packet& packet) { return packet.presentationSeconds >= 0; });
    };
    if (status != 0 || std::cmp_less(sampleCount, countShown("v:0") + countShown("a:0")))
        throw std::runtime_error("not every sample arrived");
    state.counters["samples"] = static_cast<double>(sampleCount);
    state.counters["demultiplexer_ms"] = ownSeconds * 1000;
    state.counters["ffmpeg_ms"] = ffmpegSeconds * 1000;
    return ownSeconds / ffmpegSeconds;
});

}  // namespace
}  // namespace Pelora::Testing
