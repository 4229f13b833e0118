#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Quen::VideoTransforms {

// What the CPU needs to know of a decompressed NotchLC frame. Only the shaders read the rest, where no
// offset in a damaged frame can reach outside its buffer.
struct NotchFrameHeader {
    static constexpr uint32_t kWordCount = 10;

    // Not empty, and no larger than that.
    bool FitsIn(uint32_t streamWidth, uint32_t streamHeight) const {
        return width != 0 && width <= streamWidth && height != 0 && height <= streamHeight;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    uint32_t byteCount = 0;  // of the whole frame
};

// The room for a decompressed frame of a stream; 0 for a size that is empty or too large.
int32_t ComputeNotchFrameBytes(int32_t width, int32_t height);

// Empty when the bytes end inside the header.
std::optional<NotchFrameHeader> ReadNotchFrameHeader(std::span<const uint8_t> frame);

// Decompresses one sample to the start of the frame buffer. Empty when it is damaged or does not fit.
std::optional<NotchFrameHeader> DecompressNotchFrame(std::span<const uint8_t> sample,
                                                     std::span<uint8_t> frame);

}  // namespace Quen::VideoTransforms
