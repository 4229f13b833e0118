#pragma once

#include <array>
#include <cstdint>

namespace Pelora {

// The matrices by which video turns colour into luma and chroma.
enum class YuvMatrix : uint8_t { Bt601, Bt709, Smpte240M };

struct YuvColour {
    YuvMatrix matrix = YuvMatrix::Bt709;
    // Luma and chroma use every code, rather than 16 to 235 and 16 to 240 in 8 bits.
    bool isFullRange = false;

    bool operator==(const YuvColour&) const = default;
};

// Three rows that take (Y, U, V, 1) to red, green and blue, for planes whose texels hold codes of that
// many bits at the top of a unorm channel of the container's bits.
using YuvToRgbRows = std::array<std::array<float, 4>, 3>;
YuvToRgbRows MakeYuvToRgbRows(YuvColour colour, int32_t codeBits, int32_t containerBits);

}  // namespace Pelora
