#pragma once

#include "platform/MediaTime.h"

namespace Quen::Mp4 {

// Some 1,800 years. Every time that a file or a caller supplies is held within it, so that a handful of
// them can be added without overflow.
inline constexpr int64_t kTimeLimitHns = (int64_t{1} << 59) - 1;

constexpr int64_t LimitTime(int64_t hns) {
    return std::clamp(hns, -kTimeLimitHns, kTimeLimitHns);
}

constexpr int64_t ConvertTicksToHns(int64_t ticks, int32_t timeScale) {
    return LimitTime(Pelora::Rescale(ticks, Pelora::kHnsPerSecond, timeScale));
}

// Truncated towards zero. The rate is above 0.
constexpr int64_t DivideByRate(int64_t hns, double rate) {
    constexpr auto kLimit = static_cast<double>(kTimeLimitHns);
    return static_cast<int64_t>(std::clamp(static_cast<double>(hns) / rate, -kLimit, kLimit));
}

}  // namespace Quen::Mp4
