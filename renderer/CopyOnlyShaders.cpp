/*
 * Has no conversion shaders, so each blit falls back to the plain copy.
 */
#include "renderer/BlitShaders.h"

namespace Pelora {

std::span<const uint8_t> FindConversionShader(Conversion, bool) {
    return {};
}

}  // namespace Pelora
