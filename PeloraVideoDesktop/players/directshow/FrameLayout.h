#pragma once

#include "PeloraVideoDesktop/hap/HapFormat.h"
#include "renderer/YuvColour.h"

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

constexpr bool IsPlanar(FrameSinkFormat format) {
    return format == FrameSinkFormat::Nv12 || format == FrameSinkFormat::P010;
}

// Planes of half-size chroma cover whole pairs of pixels.
constexpr int32_t RoundUpToEven(int32_t pixels) {
    return pixels + (pixels & 1);
}

// How a frame lies in memory: the picture, and around it the decoder's buffer, whose rows may be longer
// and more than the picture's. A Hap frame is the picture alone. The frame sink accepts only layouts
// whose frames take 1 byte to 2 GiB.
struct FrameLayout {
    FrameSinkFormat format = FrameSinkFormat::Rgb32;
    int32_t width = 0;  // of the picture
    int32_t height = 0;
    bool isBottomUp = false;
    // The buffer of an uncompressed frame: bytes from one row to the next, rows of the first plane (an
    // even number for NV12 and P010), and where the picture's top left pixel lies, counted from the top
    // as the picture is shown.
    int32_t rowPitch = 0;
    int32_t rowCount = 0;
    int32_t left = 0;
    int32_t top = 0;
    Pelora::YuvColour colour;  // of NV12 and P010

    bool operator==(const FrameLayout&) const = default;

    constexpr int32_t GetBytesPerSample() const {
        return IsRgb(format) ? 4 : format == FrameSinkFormat::P010 ? 2 : 1;
    }

    // Of the buffer, or of Hap blocks with both textures of HapM counted.
    constexpr int64_t GetFrameRowBytes() const {
        if (const auto hap = ToHapFormat(format))
            return int64_t{CountHapBlocks(width)} * CountHapBlockBytes(*hap);
        return rowPitch;
    }

    constexpr int32_t GetFrameRowCount() const {
        return ToHapFormat(format) ? CountHapBlocks(height) : rowCount;
    }

    // The chroma plane follows the first, with rows of the same length.
    constexpr int32_t GetChromaRowCount() const { return IsPlanar(format) ? rowCount / 2 : 0; }

    // From the start of the frame to the picture's first row as it lies in memory, and to its first
    // chroma row.
    constexpr int64_t GetPictureOffset() const {
        const int64_t firstRow = isBottomUp ? rowCount - top - height : top;
        return firstRow * rowPitch + int64_t{left} * GetBytesPerSample();
    }
    constexpr int64_t GetChromaOffset() const {
        return int64_t{rowPitch} * (rowCount + top / 2) + int64_t{left} * GetBytesPerSample();
    }

    // Everything that an upload reads: each row of the picture from its left edge on, so that the last
    // one ends beyond the buffer by as much as the picture lies off the buffer's left edge.
    constexpr uint64_t GetFrameBytes() const {
        const uint64_t rows = uint64_t{0} + GetFrameRowCount() + GetChromaRowCount();
        return static_cast<uint64_t>(GetFrameRowBytes()) * rows +
               (ToHapFormat(format) ? 0 : static_cast<uint64_t>(left) * GetBytesPerSample());
    }
};

}  // namespace Quen::DirectShow
