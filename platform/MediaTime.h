#pragma once

// Media times are signed 64-bit counts of 100 ns, "hns" in names.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Pelora {

inline constexpr int64_t kHnsPerSecond = 10'000'000;
inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

// value * numerator / denominator, truncated towards zero and saturating; 0 for a zero denominator.
constexpr int64_t Rescale(int64_t value, int64_t numerator, int64_t denominator) {
    using Limits = std::numeric_limits<int64_t>;
    if (denominator == 0) return 0;
    const __int128 exact = static_cast<__int128>(value) * numerator / denominator;
    return static_cast<int64_t>(std::clamp<__int128>(exact, Limits::min(), Limits::max()));
}

constexpr double ConvertHnsToSeconds(int64_t hns) {
    return static_cast<double>(hns) / kHnsPerSecond;
}

// Truncated towards zero and saturating; 0 for a value that is not a number.
inline int64_t ConvertSecondsToHns(double seconds) {
    constexpr double kLimit = 9.2e18;
    return std::isnan(seconds) ? 0
                               : static_cast<int64_t>(std::clamp(seconds * kHnsPerSecond, -kLimit, kLimit));
}

// Frames per second; 0 when either term is 0.
constexpr float ConvertRatioToFrameRate(uint32_t numerator, uint32_t denominator) {
    return denominator == 0 ? 0.0f : static_cast<float>(numerator) / static_cast<float>(denominator);
}

}  // namespace Pelora
