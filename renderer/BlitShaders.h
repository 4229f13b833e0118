#pragma once

#include <cstdint>
#include <span>

namespace Pelora {

enum class Conversion { Copy, RedToAlpha, YCoCg, YCoCgWithAlpha, Nv12, P010 };

// The pixel shader's bytecode; empty for the plain copy, which every plugin carries, and for a
// conversion that this one does not. Each plugin links one of the two definitions.
std::span<const uint8_t> FindConversionShader(Conversion conversion, bool linearColour);

}  // namespace Pelora
