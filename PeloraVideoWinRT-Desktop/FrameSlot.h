#pragma once

#include "platform/winrt/MediaPlayback.h"
#include "renderer/Renderer.h"

namespace Pelora::WinRT {

// The texture that holds one eye's picture, and the surface through which the platform fills it. The
// player's frame lock guards it.
class FrameSlot {
public:
    GpuTexture* Texture() const { return texture_.get(); }
    IDirect3DSurface* Surface() const { return surface_.Get(); }
    bool IsReady() const { return texture_ && surface_; }
    bool HasSize(uint32_t width, uint32_t height) const {
        return texture_ && texture_->width == width && texture_->height == height;
    }

    // Frame thread. Wraps the texture, if there is one; throws when the platform refuses.
    void EnsureSurface(Renderer& renderer);

    // Render thread. The new texture starts with the old one's picture. A failure empties the slot.
    void ReplaceTexture(Renderer& renderer, uint32_t width, uint32_t height, TextureFormat format);
    void Clear();

private:
    TexturePtr texture_;
    ComPtr<IDirect3DSurface> surface_;
};

}  // namespace Pelora::WinRT
