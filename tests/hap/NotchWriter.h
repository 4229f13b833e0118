#pragma once

// Makes NotchLC frames, for which there is no encoder to run, from pictures that are described in the
// format's own terms.

#include "tests/movsource/MovWriter.h"
#include "tests/support/Files.h"
#include "tests/support/Image.h"

#include <array>

namespace Pelora::Testing {

struct NotchPicture {
    struct LumaBlock {
        uint32_t minimum, maximum;
        std::array<uint32_t, 4> indexWidths;  // of each pixel row
        std::array<uint32_t, 16> indices;
    };

    struct ChromaCell {
        int x, y, size;                     // the square of its area that it covers
        std::array<uint32_t, 4> endpoints;  // Cb, Cr, Cb, Cr
        std::array<uint32_t, 16> indices;
    };

    struct AlphaBlock {
        uint32_t mode;
        std::array<uint32_t, 2> endpoints;
        std::array<uint32_t, 16> indices;
    };

    struct Area {
        uint32_t chromaLayout;
        std::vector<ChromaCell> cells;  // in the order of the file
        std::array<AlphaBlock, 16> alpha;
    };

    // Noise. Seventeen areas in a row have all seventeen chroma layouts.
    static NotchPicture MakeRandom(int width, int height, bool hasAlpha, unsigned seed);

    // Leaves only the blocks that are clear or opaque, the alpha on which FFmpeg agrees with us.
    NotchPicture WithFlatAlpha() const;

    // Red, green, blue and alpha from 0 to 1, worked out from this description and not from the bytes.
    std::array<double, 4> At(int x, int y) const;
    // The largest difference of two decodes of this picture. It leaves out the pixels between chroma
    // samples, where we interpolate and FFmpeg repeats.
    int MaxDifferenceOnSamples(const Image& first, const Image& second) const;

    int width;
    int height;
    bool hasAlpha;
    std::vector<LumaBlock> blocks;
    std::vector<Area> areas;
};

enum class NotchPacking : uint32_t { Lzf, Lz4, Stored };

// The frame as the shaders read it, and as a file holds it.
Bytes WriteNotchFrame(const NotchPicture& picture);
Bytes PackNotchFrame(const Bytes& frame, NotchPacking packing);

// Noise, with alpha in every other frame.
MovClip MakeNotchClip(int width, int height, int frameCount);

}  // namespace Pelora::Testing
