/*
 * Compares, flips and saves test pictures. Both difference measures reduce one shared list of
 * per-channel distances, and saving goes through a raw temporary file that ffmpeg converts.
 */
#include "tests/support/Image.h"

#include "tests/support/Shell.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace Pelora::Testing {
namespace {

std::vector<int> ChannelDifferences(const Image& first, const Image& second) {
    // One entry of 255 makes both the maximum and the mean 255, and it spares them an empty list.
    if (first.pixels.empty() || first.width != second.width || first.height != second.height) return {255};
    std::vector<int> differences;
    for (size_t index = 0; index < first.pixels.size(); ++index) {
        for (int channel = 0; channel < 4; ++channel) {
            differences.push_back(std::abs(first.pixels[index][channel] - second.pixels[index][channel]));
        }
    }
    return differences;
}

}  // namespace

int MaxDifference(const Image& first, const Image& second) {
    return std::ranges::max(ChannelDifferences(first, second));
}

double MeanDifference(const Image& first, const Image& second) {
    const std::vector<int> differences = ChannelDifferences(first, second);
    // One pixel that differs by 8 in red alone gives 8 / 4 = 2, while MaxDifference gives 8.
    return std::accumulate(differences.begin(), differences.end(), 0.0) /
           static_cast<double>(differences.size());
}

Image FlipVertically(const Image& image) {
    Image flipped(image.width, image.height);
    for (int y = 0; y < image.height; ++y) {
        // In an image of height 3, row 0 comes from row 2 and row 1 from itself.
        std::copy_n(&image.At(0, image.height - 1 - y), image.width, &flipped.At(0, y));
    }
    return flipped;
}

void SavePng(const Image& image, const std::string& path) {
    const std::string raw =
        WriteTemporary("image.rgba", {image.pixels.data()->data(), image.pixels.size() * 4});
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    // Raw pixels carry no header, so ffmpeg must be told their size and layout. The temporary path
    // needs no quoting, as it consists of digits and fixed text.
    CaptureShell("ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s " + size + " -i " + raw + " " +
                 Quote(path));
}

}  // namespace Pelora::Testing
