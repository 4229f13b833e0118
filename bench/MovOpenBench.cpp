/*
 * Opens a two-hour clip to see how the MOV parser copes with a very long sample table. One bar
 * compares the opening time with a run of ffprobe, whose start as a process is part of its time.
 * The other parses from memory and divides the bytes still allocated by the number of samples.
 */
#include "PeloraVideoDesktop/movsource/MovParser.h"
#include "bench/support/Bar.h"
#include "tests/movsource/OpenedMovSource.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/Shell.h"
#include "tests/support/TestMedia.h"

namespace Pelora::Testing {
namespace {

constexpr int kFrameCount = 2 * 3600 * 60;

// Two hours at 60 frames a second. The frames differ in size, so the file lists every one.
std::string GenerateLongClip() {
    const std::string second = GenerateMedia("second.mov", "-f lavfi -i testsrc2=s=32x16:r=60:d=1 -c:v hap");
    // One pass and 7199 repeats of a second with 60 frames make 432,000 frames, the value of
    // kFrameCount.
    return GenerateMedia("two-hours.mov", "-stream_loop 7199 -i " + Quote(second) + " -c copy");
}

const Bar kOpenTime("mov-open", AtMost(1), [](benchmark::State& state) {
    const std::string path = GenerateLongClip();
    const auto [ours, probe] = MeasureInTurns(
        5, [&] { ThrowIfFailed(OpenedMovSource(path).result); },
        [&] { CaptureShell("ffprobe -v error " + Quote(path)); });
    state.counters["open_ms"] = ours * 1000;
    state.counters["ffprobe_ms"] = probe * 1000;
    return ours / probe;
});

const Bar kBytesPerSample("mov-open-bytes-per-sample", AtMost(48), [](benchmark::State&) {
    using namespace Quen::MediaSources;
    const Bytes bytes = ReadBytes(GenerateLongClip());
    MemoryByteSource file(bytes);
    // The parser is linked into this program, so the program's own module is watched and not the
    // plugin's. The file's bytes were loaded earlier and don't count.
    AllocationWatch::Attach(GetModuleHandleW(nullptr));
    const int64_t before = AllocationWatch::LiveBytes();
    MovParser parser;
    parser.Open(file);
    if (parser.Parse() != MovResult::Ok || parser.Tracks()[0].samples.Count() != kFrameCount)
        throw std::runtime_error("the long clip was not parsed");
    // Measured while the parser is alive. Its read buffer is taken off because it isn't part of
    // the table; 48 bytes for 432,000 samples allow about 20.7 MB.
    return static_cast<double>(AllocationWatch::LiveBytes() - before - parser.ReadBufferCapacity()) /
           kFrameCount;
});

}  // namespace
}  // namespace Pelora::Testing
