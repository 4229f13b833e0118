#pragma once

#include "tests/support/TestMedia.h"

namespace Pelora::Testing {

inline constexpr int kHapClipWidth = 3840;
inline constexpr int kHapClipHeight = 2160;

// HapY of a picture with fine detail nearly everywhere, which Snappy shrinks by about a third.
inline std::string GenerateDetailedHapClip(int chunkCount, int frameCount) {
    return GenerateMedia("detailed.mov",
                         "-f lavfi -i mandelbrot=s=3840x2160:r=60:start_scale=0.004:maxiter=400 -frames:v " +
                             std::to_string(frameCount) + " -c:v hap -format hap_q -chunks " +
                             std::to_string(chunkCount));
}

}  // namespace Pelora::Testing
