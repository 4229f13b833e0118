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
    return GetDisplayTexture() != nullptr;
}

bool FrameTextures::CreateForRgb(Renderer& renderer, const PictureOptions& options) {
    upload_ = renderer.AllocateTexture(layout_.width, layout_.height, TextureFormat::Bgra8,
                                       {.cpuWritable = true, .srgb = true});
    if (!options.hasMipmaps) return upload_ != nullptr;
    target_ = AllocateTarget(renderer, layout_.width, layout_.height, TextureFormat::Bgra8, true);
    return upload_ && target_;
}

bool FrameTextures::CreateForPlanes(Renderer& renderer, const PictureOptions& options) {
    using enum TextureFormat;
    const bool isDeep = layout_.format == FrameSinkFormat::P010;
    const int32_t width = layout_.width / 4 * 4;
    upload_ = renderer.AllocateTexture(width, layout_.height, isDeep ? R16 : A8, {.cpuWritable = true});
    chroma_ = renderer.AllocateTexture(width / 2, layout_.GetChromaRowCount(), isDeep ? R16G16 : R8G8,
                                       {.cpuWritable = true});
    target_ = AllocateTarget(renderer, width, layout_.height,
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
        const auto pitch = static_cast<int32_t>(layout_.GetFrameRowBytes());
        renderer.UpdateTextureData(*upload_, frame, upload_->format, layout_.width, layout_.height, pitch);
        if (chroma_) {
            renderer.UpdateTextureData(*chroma_, frame + ptrdiff_t{pitch} * layout_.height, chroma_->format,
                                       layout_.width, layout_.GetChromaRowCount(), pitch);
        }
        if (target_) ConvertFormatBlit(renderer, *target_, *upload_, chroma_ ? chroma_.get() : upload_.get());
    }
    renderer.RegenerateMips(*GetDisplayTexture());
}

}  // namespace Quen::DirectShow
