#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Pelora::Testing {

// Red, green, blue, alpha.
using Pixel = std::array<uint8_t, 4>;

// Rows run from the top down.
struct Image {
    Image() = default;
    Image(int imageWidth, int imageHeight, Pixel fill = {})
        : width(imageWidth), height(imageHeight), pixels(static_cast<size_t>(width) * height, fill) {}

    Pixel& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Pixel& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
};

// Over all four channels, in 8-bit steps. Images that are empty or differ in size are 255 apart.
int MaxDifference(const Image& first, const Image& second);
double MeanDifference(const Image& first, const Image& second);

Image FlipVertically(const Image& image);
void SavePng(const Image& image, const std::string& path);

}  // namespace Pelora::Testing
