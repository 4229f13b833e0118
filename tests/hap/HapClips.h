#pragma once

#include "tests/hap/HapWriter.h"
#include "tests/movsource/MovWriter.h"
#include "tests/support/Image.h"

namespace Pelora::Testing {

// In 8-bit steps: graphics devices interpolate end points in their own way, and YCoCg adds three of them.
inline constexpr int kHapTolerance = 4;

// Frames of arbitrary blocks, packed in several ways. Never with long headers, which FFmpeg misreads in HapM.
MovClip MakeHapClip(const HapVariant& variant, int width, int height, int frameCount);

// What the clip's texture must hold, frame by frame.
std::vector<Image> DecodeReferencePictures(const HapVariant& variant, const MovClip& clip);

}  // namespace Pelora::Testing
