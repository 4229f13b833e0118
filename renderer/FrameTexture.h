#pragma once

// What every player does with the texture that holds its picture.

#include "renderer/Renderer.h"

namespace Pelora {

// After a size change: fills the new texture with the old picture, scaled, so that the video does
// not blink until its next frame. Takes the keyed mutex of both on this renderer, so no other device
// may be holding them. When either cannot be had, as after it was abandoned with a lost device, the
// new texture starts without the old picture.
void CarryPictureOver(Renderer& renderer, GpuTexture& destination, GpuTexture& previous);

// The code that GetTextureFormat reports; -1 without a texture.
inline int32_t GetFormatCode(const GpuTexture* texture) {
    return texture ? static_cast<int32_t>(texture->format) : -1;
}

}  // namespace Pelora
