#pragma once

#include "platform/FourCc.h"

#include <cstdint>
#include <optional>

namespace Quen {

enum class HapFormat : int32_t {
    Hap1 = 1,  // colour in BC1
    Hap5 = 2,  // colour and alpha in BC3
    HapY = 3,  // scaled YCoCg in BC3
    HapM = 4,  // scaled YCoCg in BC3, followed by alpha in BC4
    HapA = 5,  // alpha alone in BC4
    Hap7 = 6,  // colour and alpha in BC7
};

// Knows each FourCC in three spellings: "HapY", "HAPY" and "hapy".
constexpr std::optional<HapFormat> FindHapFormat(uint32_t fourCc) {
    using Pelora::FourCc;
    switch (fourCc) {
    case FourCc("Hap1"):
    case FourCc("HAP1"):
    case FourCc("hap1"): return HapFormat::Hap1;
    case FourCc("Hap5"):
    case FourCc("HAP5"):
    case FourCc("hap5"): return HapFormat::Hap5;
    case FourCc("HapY"):
    case FourCc("HAPY"):
    case FourCc("hapy"): return HapFormat::HapY;
    case FourCc("HapM"):
    case FourCc("HAPM"):
    case FourCc("hapm"): return HapFormat::HapM;
    case FourCc("HapA"):
    case FourCc("HAPA"):
    case FourCc("hapa"): return HapFormat::HapA;
    case FourCc("Hap7"):
    case FourCc("HAP7"):
    case FourCc("hap7"): return HapFormat::Hap7;
    default: return std::nullopt;
    }
}

// What one block of 4 x 4 pixels takes in all textures of a frame; 0 for an unknown variant.
constexpr int32_t CountHapBlockBytes(HapFormat format) {
    switch (format) {
    case HapFormat::Hap1:
    case HapFormat::HapA: return 8;
    case HapFormat::Hap5:
    case HapFormat::HapY:
    case HapFormat::Hap7: return 16;
    case HapFormat::HapM: return 16 + 8;
    }
    return 0;
}

// The blocks that cover a width or a height.
constexpr int32_t CountHapBlocks(int32_t pixels) {
    return pixels > 0 ? (pixels - 1) / 4 + 1 : 0;
}

// The size of a decoded frame. 0 for a stream that cannot be decoded, which the caller refuses: an
// unknown variant, a width or height below 1, or frames of 2 GiB and more.
constexpr int32_t ComputeHapFrameBytes(HapFormat format, int32_t width, int32_t height) {
    const int64_t size = int64_t{CountHapBlocks(width)} * CountHapBlocks(height) * CountHapBlockBytes(format);
    return size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
}

}  // namespace Quen
