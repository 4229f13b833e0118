/*
 * Builds Hap clips for the tests together with the pictures that they should show. MakeHapClip
 * packs generated blocks into frames, and DecodeReferencePictures decodes the clip by a route
 * independent of the decoder under test. That route is FFmpeg, except for Hap7, whose blocks are
 * generated again from the same arguments and decoded here.
 */
#include "tests/hap/HapClips.h"

#include "tests/support/TestMedia.h"

#include <cstring>
#include <utility>

namespace Pelora::Testing {
namespace {

using Quen::HapFormat;

// Mode 6 only: two RGBA end points of seven bits and a shared low bit, and a 4-bit weight for each pixel.
void DecodeBc7Block(const uint8_t* block, Image& image, int left, int top) {
    unsigned __int128 bits = 0;
    std::memcpy(&bits, block, sizeof(bits));
    const auto read = [&](int count) {
        // Fields are read from the lowest bit upwards. exchange hands back the old bits for
        // masking while the shifted ones stay for the next read, so the order of the reads is the
        // layout of the block.
        return static_cast<int>(std::exchange(bits, bits >> count) & ((1 << count) - 1));
    };
    read(7);
    int endPoints[4][2];
    for (auto& channel : endPoints) {
        for (int& value : channel) value = read(7) << 1;
    }
    // The shared low bits follow all the seven-bit values, one for each end point, and complete
    // its four channels to eight bits.
    for (int end = 0; end < 2; ++end) {
        const int lowBit = read(1);
        for (auto& channel : endPoints) channel[end] |= lowBit;
    }
    for (int pixel = 0; pixel < 16; ++pixel) {
        // The first pixel stores three bits because its top bit is always 0 in this format. The
        // formula spreads 0..15 over 0..64: 1 gives 71 / 15 = 4, 8 gives 34 and 15 gives 64.
        const int weight = (read(pixel == 0 ? 3 : 4) * 64 + 7) / 15;
        const int x = left + pixel % 4, y = top + pixel / 4;
        // Skipping comes after the read, since pixels beyond the picture's edge still take up bits
        // in the block.
        if (x >= image.width || y >= image.height) continue;
        for (int channel = 0; channel < 4; ++channel) {
            const auto [first, second] = endPoints[channel];
            image.At(x, y)[channel] =
                static_cast<uint8_t>((first * (64 - weight) + second * weight + 32) / 64);
        }
    }
}

// FFmpeg has no decoder for this variant.
std::vector<Image> DecodeHap7(const MovClip& clip) {
    std::vector<Image> pictures(clip.frames.size(), Image(clip.width, clip.height));
    for (uint32_t number = 0; Image & picture : pictures) {
        // The clip's packed bytes are not looked at. The pictures are right as long as MakeHapClip
        // passes the same format, size and frame number to MakeHapBlocks.
        const Bytes blocks = MakeHapBlocks(HapFormat::Hap7, picture.width, picture.height, number++);
        const uint8_t* block = blocks.data();
        for (int top = 0; top < picture.height; top += 4) {
            for (int left = 0; left < picture.width; left += 4, block += 16)
                DecodeBc7Block(block, picture, left, top);
        }
    }
    return pictures;
}

}  // namespace

MovClip MakeHapClip(const HapVariant& variant, int width, int height, int frameCount) {
    const HapPacking packings[] = {{}, {.isCompressed = false, .chunkCount = 2}, {.chunkCount = 2}};
    MovClip clip = {variant.fourCc, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    for (int number = 0; number < frameCount; ++number) {
        // The packings take turns by frame number, so a clip of three frames or more has each of
        // them.
        clip.frames.push_back(WriteHapFrame(variant.format,
                                            MakeHapBlocks(variant.format, width, height, number),
                                            packings[number % std::size(packings)]));
    }
    return clip;
}

std::vector<Image> DecodeReferencePictures(const HapVariant& variant, const MovClip& clip) {
    if (variant.format == HapFormat::Hap7) return DecodeHap7(clip);
    std::vector<Image> pictures = DecodeFrames(WriteTemporary("reference.mov", WriteMov(clip)));
    if (variant.format != HapFormat::HapA) return pictures;
    // FFmpeg shows the lone plane as grey.
    for (Image& picture : pictures) {
        // The plane is the texture's alpha, so the grey value moves there and the colour becomes
        // 0.
        for (Pixel& pixel : picture.pixels) pixel = {0, 0, 0, pixel[0]};
    }
    return pictures;
}

}  // namespace Pelora::Testing
