#include "renderer/YuvColour.h"

namespace Pelora {
namespace {

// The weights of red and blue in luma.
struct LumaWeights {
    double red;
    double blue;
};

LumaWeights FindLumaWeights(YuvMatrix matrix) {
    switch (matrix) {
    case YuvMatrix::Bt601: return {0.299, 0.114};
    case YuvMatrix::Smpte240M: return {0.212, 0.087};
    case YuvMatrix::Bt709: break;
    }
    return {0.2126, 0.0722};
}

}  // namespace

YuvToRgbRows MakeYuvToRgbRows(YuvColour colour, int32_t codeBits, int32_t containerBits) {
    // A texel holds code x 2^(container - code bits) / (2^container - 1).
    const double unit = static_cast<double>(int64_t{1} << (containerBits - codeBits)) /
                        static_cast<double>((int64_t{1} << containerBits) - 1);
    const double steps = static_cast<double>(int64_t{1} << (codeBits - 8));
    const double fullSpan = static_cast<double>((int64_t{1} << codeBits) - 1) * unit;
    const double black = colour.isFullRange ? 0.0 : 16 * steps * unit;
    const double lumaScale = 1.0 / (colour.isFullRange ? fullSpan : 219 * steps * unit);
    const double chromaScale = 1.0 / (colour.isFullRange ? fullSpan : 224 * steps * unit);
    const double middle = static_cast<double>(int64_t{1} << (codeBits - 1)) * unit;

    const auto [red, blue] = FindLumaWeights(colour.matrix);
    const double green = 1.0 - red - blue;
    // R = Y + vr V, G = Y + ug U + vg V, B = Y + ub U, over Y from 0 to 1 and U, V from -0.5 to 0.5.
    const double vr = 2 * (1 - red);
    const double ub = 2 * (1 - blue);
    const double ug = -ub * blue / green;
    const double vg = -vr * red / green;
    const auto row = [&](double u, double v) -> std::array<float, 4> {
        const double offset = -black * lumaScale - (u + v) * middle * chromaScale;
        return {static_cast<float>(lumaScale), static_cast<float>(u * chromaScale),
                static_cast<float>(v * chromaScale), static_cast<float>(offset)};
    };
    return {row(0, vr), row(ug, vg), row(ub, 0)};
}

}  // namespace Pelora
