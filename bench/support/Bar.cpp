/*
 * Runs the registered benchmarks and prints one line for each result with its limit and verdict.
 * Bar objects are built before main and register their measurement with Google Benchmark; main
 * then runs them and prints what they left in outcomes. The list is touched when benchmarks run
 * and not by the constructors, so the order in which source files are initialized doesn't matter.
 * The two timing helpers serve the benchmarks.
 */
#include "bench/support/Bar.h"

#include "platform/Win32.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <io.h>

namespace Pelora::Testing {
namespace {

struct Outcome {
    std::string name;
    Wanted wanted;
    double measured;
};

std::vector<Outcome> outcomes;

void PrintOutcomes() {
    for (const auto& [name, wanted, measured] : outcomes) {
        // The limit itself counts as met. A line reads, for example, bar http-read 1.15 <= 1.2 ok.
        const bool isMet = wanted.isMinimum ? measured >= wanted.value : measured <= wanted.value;
        std::printf("bar %s %.4g %s %g %s\n", name.c_str(), measured,
                    wanted.isMinimum ? ">=" : "<=", wanted.value, isMet ? "ok" : "short");
    }
}

}  // namespace

Bar::Bar(const std::string& name, Wanted wanted, std::function<double(benchmark::State&)> measure) {
    // Captures by copy, because the constructor's arguments are gone when the benchmark runs. The
    // single iteration keeps it to one outcome for a run, and the time that Google Benchmark shows
    // includes set-up, unlike the measured value.
    benchmark::RegisterBenchmark(name,
                                 [=](benchmark::State& state) {
                                     for ([[maybe_unused]] auto iteration : state)
                                         outcomes.push_back({name, wanted, measure(state)});
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

double MeasureSeconds(const std::function<void()>& work) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Keeps the fastest round of either side, since disturbances only add time, and alternates the two
// so that a slow spell hits both. With no rounds both times stay infinite and their ratio means
// nothing.
TimingPair MeasureInTurns(int rounds, const std::function<void()>& first,
                          const std::function<void()>& second) {
    TimingPair best = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (int round = 0; round < rounds; ++round) {
        best.firstSeconds = std::min(best.firstSeconds, MeasureSeconds(first));
        best.secondSeconds = std::min(best.secondSeconds, MeasureSeconds(second));
    }
    return best;
}

}  // namespace Pelora::Testing

int main(int argumentCount, char** arguments) {
    // Text mode would turn each line feed into a carriage return and a line feed.
    _setmode(_fileno(stdout), _O_BINARY);  // the lines are read on the Linux side
    benchmark::Initialize(&argumentCount, arguments);
    benchmark::RunSpecifiedBenchmarks();
    Pelora::Testing::PrintOutcomes();
    // A missed bar doesn't change the exit code; whoever runs this has to look for the word short
    // in the lines.
    return 0;
}
