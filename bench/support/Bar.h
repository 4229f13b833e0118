#pragma once

// A bar is a figure that a benchmark must reach, nearly always a ratio of two timings taken in the
// same run, so that it means the same on every machine.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace Pelora::Testing {

struct Wanted {
    bool isMinimum;
    double value;
};

constexpr Wanted AtLeast(double value) {
    return {true, value};
}

constexpr Wanted AtMost(double value) {
    return {false, value};
}

// Registers a benchmark that measures the figure once and prints
//     bar NAME MEASURED >=|<= WANTED ok|short
// Declare it at namespace scope. The measurement may put its raw figures into the state's counters.
struct Bar {
    Bar(const std::string& name, Wanted wanted, std::function<double(benchmark::State&)> measure);
};

double MeasureSeconds(const std::function<void()>& work);

struct TimingPair {
    double firstSeconds;
    double secondSeconds;
};

// The best time of each. They take turns, so that a busy spell of the machine meets both alike.
TimingPair MeasureInTurns(int rounds, const std::function<void()>& first,
                          const std::function<void()>& second);

}  // namespace Pelora::Testing
