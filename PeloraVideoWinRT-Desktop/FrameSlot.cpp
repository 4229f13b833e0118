/*
 * Swaps one eye's texture and makes its platform surface on demand; the surface wraps that very
 * texture, so the two are dropped together.
 */
#include "PeloraVideoWinRT-Desktop/FrameSlot.h"

#include "platform/winrt/Calls.h"
#include "renderer/FrameTexture.h"

namespace Pelora::WinRT {

void FrameSlot::EnsureSurface(Renderer& renderer) {
    if (!texture_ || surface_) return;
    const auto nativeSurface = As<IDXGISurface>(GetNativeResource(*texture_, &renderer));
    ComPtr<IInspectable> wrapper;
    ThrowIfFailed(CreateDirect3D11SurfaceFromDXGISurface(nativeSurface.Get(), wrapper.GetAddressOf()));
    surface_ = As<IDirect3DSurface>(wrapper);
}

void FrameSlot::ReplaceTexture(Renderer& renderer, uint32_t width, uint32_t height, TextureFormat format) {
    TexturePtr replacement =
        renderer.AllocateTexture(width, height, format, {.renderTarget = true, .shared = true});
    // Must come before Clear, which lets go of the old texture. When the allocation gives nothing,
    // this is skipped and the slot ends up empty.
    if (replacement && texture_) CarryPictureOver(renderer, *replacement, *texture_);
    Clear();
    texture_ = std::move(replacement);
}

void FrameSlot::Clear() {
    surface_.Reset();
    texture_.reset();
}

}  // namespace Pelora::WinRT
