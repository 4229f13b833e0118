/*
 * Holds the bytecode of the conversion shaders inside the plugin and picks one by conversion and
 * colour space. Each array is filled at compile time from a generated list of bytes. The spans
 * handed out point straight into these arrays, so they stay valid while the plugin is loaded, and
 * the blit can use their addresses as cache keys.
 */
#include "renderer/BlitShaders.h"

namespace Pelora {
namespace {

constexpr uint8_t kRedToAlpha[] = {
#include "shaders/RedToAlpha.inc"
};
constexpr uint8_t kYCoCg[] = {
#include "shaders/YCoCg.inc"
};
constexpr uint8_t kYCoCgLinear[] = {
#include "shaders/YCoCgLinear.inc"
};
constexpr uint8_t kYCoCgAlpha[] = {
#include "shaders/YCoCgAlpha.inc"
};
constexpr uint8_t kYCoCgAlphaLinear[] = {
#include "shaders/YCoCgAlphaLinear.inc"
};
constexpr uint8_t kNv12[] = {
#include "shaders/Nv12.inc"
};
constexpr uint8_t kNv12Linear[] = {
#include "shaders/Nv12Linear.inc"
};
constexpr uint8_t kP010[] = {
#include "shaders/P010.inc"
};
constexpr uint8_t kP010Linear[] = {
#include "shaders/P010Linear.inc"
};

}  // namespace

std::span<const uint8_t> FindConversionShader(Conversion conversion, bool linearColour) {
    using Bytecode = std::span<const uint8_t>;
    const auto choose = [&](Bytecode encoded, Bytecode linear) { return linearColour ? linear : encoded; };
    switch (conversion) {
    // Has no linear variant: the flag makes no difference to this conversion.
    case Conversion::RedToAlpha: return kRedToAlpha;
    case Conversion::YCoCg: return choose(kYCoCg, kYCoCgLinear);
    case Conversion::YCoCgWithAlpha: return choose(kYCoCgAlpha, kYCoCgAlphaLinear);
    case Conversion::Nv12: return choose(kNv12, kNv12Linear);
    case Conversion::P010: return choose(kP010, kP010Linear);
    // Listed in place of a default, so that a compiler that warns about unhandled enumerators can
    // point out a new one. The empty span below makes the blit use its own copy shader.
    case Conversion::Copy: break;
    }
    return {};
}

}  // namespace Pelora
