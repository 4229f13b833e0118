/*
 * Keeps the old picture visible in a new texture. CarryPictureOver takes both textures, blits one
 * into the other, directly or by way of a temporary render target, and then brings the mips up to
 * date.
 */
#include "renderer/FrameTexture.h"

#include "renderer/ConvertFormatBlit.h"

namespace Pelora {
namespace {

// A CPU-writable texture cannot be drawn into.
void DrawThroughTemporary(Renderer& renderer, GpuTexture& destination, GpuTexture& source) {
    // Has the size, format and sRGB flag of the destination, so that the finished picture can be
    // copied across as it is, without another conversion.
    const TexturePtr temporary =
        renderer.AllocateTexture(destination.width, destination.height, destination.format,
                                 {.renderTarget = true, .srgb = destination.HasFlag(TextureFlags::kSrgb)});
    if (!temporary) return;
    ConvertFormatBlit(renderer, *temporary, source, &source);
    renderer.CopyTextureResource(destination, *temporary);
}

}  // namespace

void CarryPictureOver(Renderer& renderer, GpuTexture& destination, GpuTexture& previous) {
    if (!renderer.EnsureTexture(previous) || !renderer.EnsureTexture(destination)) return;
    // Both locks last to the end of the function, so they also cover the mips and the flush.
    const RendererLock holdPrevious(&renderer, &previous);
    const RendererLock holdDestination(&renderer, &destination);
    if (!holdPrevious.IsGuarding() || !holdDestination.IsGuarding()) return;
    if (destination.HasFlag(TextureFlags::kRenderTarget)) {
        ConvertFormatBlit(renderer, destination, previous, &previous);
    } else {
        DrawThroughTemporary(renderer, destination, previous);
    }
    // The blit draws only the top level; the smaller ones are made from it afterwards.
    renderer.RegenerateMips(destination);
    // Submits the work before the locks end, so that another device which then takes the texture
    // does not get ahead of commands still queued here.
    if (destination.HasFlag(TextureFlags::kShared)) renderer.Flush();
}

}  // namespace Pelora
