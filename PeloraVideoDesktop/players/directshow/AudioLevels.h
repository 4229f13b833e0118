#pragma once

// IBasicAudio counts in hundredths of a decibel, from -10000 for silence to 0.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quen::DirectShow {

inline constexpr int32_t kSilentLevel = -10000;

inline int32_t ConvertVolumeToLevel(float volume) {
    if (!(volume > 0.0f)) return kSilentLevel;
    const double level = 2000.0 * std::log10(std::min<double>(volume, 1.0));
    return std::max(static_cast<int32_t>(level), kSilentLevel);
}

// From -10000 for the left channel alone to 10000 for the right.
inline int32_t ConvertBalanceToLevel(float balance) {
    const int32_t level = ConvertVolumeToLevel(std::abs(balance)) - kSilentLevel;
    return balance < 0.0f ? -level : level;
}

}  // namespace Quen::DirectShow
