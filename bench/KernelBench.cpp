/*
 * Measures the compiled kernels against plain C++ and against each other. Radix sort is set
 * against std::stable_sort, and the tile masks against a loop that handles one word at a time;
 * both compare the results before they report a speed-up. The last measurement runs a workload's
 * jobs from the SSE2 and the AVX2 build and keeps the worst ratio. MeasureInTurns supplies all the
 * timings.
 */
#include "bench/support/Bar.h"
#include "tests/kernels/Workload.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

using namespace Kernels;

// A single worker, so that the ratios compare code and not the number of threads.
constexpr Schedule kOneWorker = {.workerCount = 1, .indicesPerRange = 64};

KernelLibrary LoadAvx2Build() {
    if (!CanRunAvx2Build()) throw std::runtime_error("this processor has no AVX2");
    return KernelLibrary(kAvx2Features);
}

std::vector<uint32_t> MakeWords(size_t count, Random& random) {
    std::vector<uint32_t> words(count);
    std::ranges::generate(words, [&] { return random.Word(); });
    return words;
}

// The reference must have been timed first. 10 ms against 2 ms gives 5, and a value below 1 means
// that the kernel is slower.
double ReportSpeedUp(benchmark::State& state, TimingPair referenceAndKernel) {
    state.counters["reference_ms"] = referenceAndKernel.firstSeconds * 1000;
    state.counters["kernel_ms"] = referenceAndKernel.secondSeconds * 1000;
    return referenceAndKernel.firstSeconds / referenceAndKernel.secondSeconds;
}

double MeasureRadixSort(benchmark::State& state) {
    constexpr size_t kCount = 1 << 20;
    Random random;
    const std::vector<uint32_t> unsorted = MakeWords(kCount, random);
    // Both buffers have twice the room of the input, but the result is checked in the first kCount
    // indices alone.
    std::vector<uint32_t> keys(2 * kCount);
    std::vector<int32_t> indices(2 * kCount), expected(kCount);

    const auto stableSort = [&] {
        // Inside the timed work, because the round before left expected sorted.
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int32_t a, int32_t b) { return unsorted[a] < unsorted[b]; });
    };
    const auto radixSort = [&, kernel = KERNEL(RadixSortKeysJob)] {
        // Fills the keys afresh for each round, as the kernel has worked in this buffer before;
        // the copy counts towards the kernel's time.
        std::ranges::copy(unsorted, keys.begin());
        kernel({View(keys), View(indices)});
    };
    const TimingPair timings = MeasureInTurns(7, stableSort, radixSort);
    // Among 2^20 random words about 128 pairs are equal, so this also demands that the kernel
    // keeps equal keys in their input order.
    if (!std::equal(expected.begin(), expected.end(), indices.begin()))
        throw std::runtime_error("wrong order");
    return ReportSpeedUp(state, timings);
}

void CombineWordByWord(const CombineTileMasksRecord job, int32_t rowCount) {
    const int64_t words = job.wordsPerMask;
    for (int64_t row = 0; row < rowCount; ++row) {
        // Tiles lie row by row with their words together: at 60 columns and 32 words, row 1 and
        // column 2 start at word (60 + 2) * 32 = 1984. Vectorizing is turned off for the inner
        // loop so that the reference stays scalar.
        for (int64_t column = 0; column < job.columnCount; ++column) {
            uint32_t* tile = &job.tileMasks[(row * job.columnCount + column) * words];
#pragma clang loop vectorize(disable)
            for (int64_t word = 0; word < words; ++word) {
                tile[word] = job.columnMasks[column * words + word] & job.rowMasks[row * words + word];
            }
        }
    }
}

// 1920 x 1080 in tiles of 32 pixels, with 1024 lights.
double MeasureTileMasks(benchmark::State& state) {
    // 1920 / 32 = 60 columns, 1080 / 32 = 33.75 rounded up to 34 rows, and one bit per light in
    // 1024 / 32 = 32 words.
    constexpr int32_t kColumns = 60, kRows = 34, kWords = 32;
    Random random;
    std::vector<uint32_t> rows = MakeWords(kRows * kWords, random);
    std::vector<uint32_t> columns = MakeWords(kColumns * kWords, random);
    std::vector<uint32_t> expected(kRows * kColumns * kWords), tiles(expected.size());
    const auto into = [&](std::vector<uint32_t>& out) {
        return CombineTileMasksRecord{kColumns, {}, kWords, View(rows), View(columns), View(out)};
    };

    // Read at run time, so that the reference is not compiled for this one size.
    CombineTileMasksRecord referenceJob = into(expected);
    benchmark::DoNotOptimize(referenceJob);
    auto* kernel = KERNEL_OF(LoadAvx2Build(), CombineTileMasksJob);
    const TimingPair timings = MeasureInTurns(
        2000, [&] { CombineWordByWord(referenceJob, kRows); },
        [&] { RunParallel(kernel, into(tiles), kRows, kOneWorker); });
    if (tiles != expected) throw std::runtime_error("wrong masks");
    return ReportSpeedUp(state, timings);
}

// The worst of the jobs' ratios.
double MeasureAvx2AgainstSse2(benchmark::State& state) {
    const KernelLibrary sse2(kSse2Features);
    const KernelLibrary avx2 = LoadAvx2Build();
    const Workload workload(4096, Floats::Tame, kOneWorker);
    double worst = 0;
    for (const Workload::Job& job : workload.Jobs()) {
        const auto [sse2Seconds, avx2Seconds] = MeasureInTurns(300, job.bind(sse2), job.bind(avx2));
        state.counters[job.name] = avx2Seconds / sse2Seconds;
        // The maximum, so that gains in other jobs can't hide one that AVX2 slows down.
        worst = std::max(worst, avx2Seconds / sse2Seconds);
    }
    return worst;
}

const Bar radixSort("radix-sort", AtLeast(5), MeasureRadixSort);
const Bar tileMasks("tile-masks", AtLeast(3), MeasureTileMasks);
const Bar avx2AgainstSse2("avx2-vs-sse2", AtMost(1.1), MeasureAvx2AgainstSse2);

}  // namespace
}  // namespace Pelora::Testing
