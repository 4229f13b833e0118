/*
 * Moves one frame from a pool's memory into the texture that the engine samples. Create picks one
 * of three routes from the pool's decoder and layout, and each route fills only the members that
 * it needs. Those members then steer Upload and GetDisplayTexture, which go by what exists rather
 * than by the format. A failed route yields no object, so Upload uses its textures without
 * checking them.
 */
#include "PeloraVideoDesktop/players/directshow/FrameTextures.h"

#include "renderer/ConvertFormatBlit.h"

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

TexturePtr AllocateTarget(Renderer& renderer, int32_t width, int32_t height, TextureFormat format,
                          bool hasMips) {
    return renderer.AllocateTexture(width, height, format,
                                    {.renderTarget = true, .mips = hasMips, .srgb = true});
}

}  // namespace

std::unique_ptr<FrameTextures> FrameTextures::Create(Renderer& renderer, const FrameSinkPool& pool,
                                                     const PictureOptions& options) {
    auto textures = MakeUnique<FrameTextures>(pool.Layout());
    if (!textures) return nullptr;
    const bool isComplete = pool.Decoder() ? textures->CreateForHap(renderer, *pool.Decoder(), options)
                            : IsRgb(pool.Layout().format) ? textures->CreateForRgb(renderer, options)
                                                          : textures->CreateForPlanes(renderer, options);
    return isComplete ? std::move(textures) : nullptr;
}

bool FrameTextures::CreateForHap(Renderer& renderer, const HapDecoder& decoder,
                                 const PictureOptions& options) {
    hap_ = decoder.CreateTextureSet();
    if (hap_) hap_->CreateTextures(renderer, options.hasMipmaps);
    // Without a set, GetDisplayTexture falls through to upload_, which is null on this route, so
    // one test covers both failures.
    return GetDisplayTexture() != nullptr;
}

bool FrameTextures::CreateForRgb(Renderer& renderer, const PictureOptions& options) {
    upload_ = renderer.AllocateTexture(layout_.width, layout_.height, TextureFormat::Bgra8,
                                       {.cpuWritable = true, .srgb = true});
    if (!options.hasMipmaps) return upload_ != nullptr;
    // upload_ has no mip chain, so the picture gets a second texture that has one, and Upload
    // blits into it.
    target_ = AllocateTarget(renderer, layout_.width, layout_.height, TextureFormat::Bgra8, true);
    return upload_ && target_;
}

bool FrameTextures::CreateForPlanes(Renderer& renderer, const PictureOptions& options) {
    using enum TextureFormat;
    const bool isDeep = layout_.format == FrameSinkFormat::P010;
    // The planes cover whole chroma samples; the target crops them to the picture.
    const int32_t planeWidth = RoundUpToEven(layout_.width);
    const int32_t planeHeight = RoundUpToEven(layout_.height);
    // A 1919x1079 picture gets a 1920x1080 luma plane, a 960x540 chroma plane and a 1919x1079
    // target.
    upload_ = renderer.AllocateTexture(planeWidth, planeHeight, isDeep ? R16 : A8, {.cpuWritable = true});
    chroma_ = renderer.AllocateTexture(planeWidth / 2, planeHeight / 2, isDeep ? R16G16 : R8G8,
                                       {.cpuWritable = true});
    target_ = AllocateTarget(renderer, layout_.width, layout_.height,
                             isDeep && options.allowsTenBit ? Rgb10A2 : Bgra8, options.hasMipmaps);
    return upload_ && chroma_ && target_;
}

GpuTexture* FrameTextures::GetDisplayTexture() const {
    if (hap_) return hap_->ShownTexture();
    return target_ ? target_.get() : upload_.get();
}

void FrameTextures::Upload(Renderer& renderer, const uint8_t* frame) {
    if (hap_) {
        hap_->Upload(renderer, frame);
    } else {
        // One pitch serves both planes: chroma has half the width but two channels, so 1920 luma
        // samples and 960 chroma pairs both take 1920 bytes a row, or 3840 in P010.
        const int32_t pitch = layout_.rowPitch;
        renderer.UpdateTextureData(*upload_, frame + layout_.GetPictureOffset(), upload_->format,
                                   static_cast<int32_t>(upload_->width), layout_.height, pitch);
        if (chroma_) {
            renderer.UpdateTextureData(*chroma_, frame + layout_.GetChromaOffset(), chroma_->format,
                                       static_cast<int32_t>(chroma_->width),
                                       static_cast<int32_t>(chroma_->height), pitch);
        }
        if (target_) {
            // RGB has no chroma plane, so upload_ stands in for the second source.
            ConvertFormatBlit(renderer, *target_, *upload_, chroma_ ? chroma_.get() : upload_.get(),
                              layout_.colour);
        }
    }
    // Last, because the smaller levels are made from the picture just written.
    renderer.RegenerateMips(*GetDisplayTexture());
}

}  // namespace Quen::DirectShow
