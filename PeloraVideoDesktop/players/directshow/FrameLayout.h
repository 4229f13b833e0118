#pragma once

#include "PeloraVideoDesktop/hap/HapFormat.h"

#include <cstdint>
#include <optional>

namespace Quen::DirectShow {

enum class FrameSinkFormat : int32_t { Rgb32, Argb32, Hap1, Hap5, HapY, HapM, HapA, Hap7, Nv12, P010 };

constexpr FrameSinkFormat ToFrameSinkFormat(HapFormat format) {
    return static_cast<FrameSinkFormat>(static_cast<int32_t>(format) + 1);
}

constexpr std::optional<HapFormat> ToHapFormat(FrameSinkFormat format) {
    if (format < FrameSinkFormat::Hap1 || format > FrameSinkFormat::Hap7) return std::nullopt;
    return static_cast<HapFormat>(static_cast<int32_t>(format) - 1);
}

constexpr bool IsRgb(FrameSinkFormat format) {
    return format == FrameSinkFormat::Rgb32 || format == FrameSinkFormat::Argb32;
}

// How a frame lies in memory. The frame sink accepts only layouts whose frames take 1 byte to 2 GiB.
struct FrameLayout {
    FrameSinkFormat format = FrameSinkFormat::Rgb32;
    int32_t width = 0;
    int32_t height = 0;
    bool isBottomUp = false;

    bool operator==(const FrameLayout&) const = default;

    // Of pixels, of the luma plane, or of Hap blocks with both textures of HapM counted.
    constexpr int64_t GetFrameRowBytes() const {
        if (const auto hap = ToHapFormat(format))
            return int64_t{CountHapBlocks(width)} * CountHapBlockBytes(*hap);
        return int64_t{width} * (IsRgb(format) ? 4 : format == FrameSinkFormat::P010 ? 2 : 1);
    }

    constexpr int32_t GetFrameRowCount() const {
        return ToHapFormat(format) ? CountHapBlocks(height) : height;
    }

    // The chroma plane follows the luma plane, with rows of the same length.
    constexpr int32_t GetChromaRowCount() const {
        return IsRgb(format) || ToHapFormat(format) ? 0 : height / 2;
    }

    // Everything that an upload reads.
    constexpr uint64_t GetFrameBytes() const {
        return static_cast<uint64_t>(GetFrameRowBytes()) *
               (uint64_t{0} + GetFrameRowCount() + GetChromaRowCount());
    }
};

}  // namespace Quen::DirectShow
