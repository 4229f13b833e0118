/*
 * Creates the textures for a Hap variant and fills them from decoded frames. The blocks are
 * uploaded unchanged, colour first and any separate alpha behind it, and a blit then converts them
 * into the output texture. CreateTextures has to run before Upload, which does nothing without a
 * block texture.
 */
#include "PeloraVideoDesktop/hap/HapTextureSet.h"

#include "PeloraVideoDesktop/hap/HapDecoder.h"
#include "renderer/ConvertFormatBlit.h"

namespace Quen {
namespace {

using Pelora::GpuTexture;
using Pelora::TextureFormat;

struct TextureFormats {
    TextureFormat blocks;
    TextureFormat output;
};

// YCoCg is not colour yet, so it must never be sampled as sRGB.
std::optional<TextureFormats> FindTextureFormats(HapFormat format) {
    using enum TextureFormat;
    // Variants without alpha get an output format without it. A value outside the enum ends at
    // nullopt, and no texture is made.
    switch (format) {
    case HapFormat::Hap1: return {{Bc1, Bgrx8}};
    case HapFormat::Hap5: return {{Bc3, Bgra8}};
    case HapFormat::HapY: return {{Bc3NeverSrgb, Bgrx8}};
    case HapFormat::HapM: return {{Bc3NeverSrgb, Bgra8}};
    case HapFormat::HapA: return {{Bc4, A8}};
    case HapFormat::Hap7: return {{Bc7, Bgra8}};
    }
    return std::nullopt;
}

// Returns where the texture's blocks end.
const uint8_t* UploadBlocks(Pelora::Renderer& renderer, GpuTexture& texture, const uint8_t* blocks,
                            int32_t width, int32_t height) {
    using enum TextureFormat;
    // The distinction concerns only how the texture is sampled; the bytes are ordinary BC3.
    const TextureFormat format = texture.format == Bc3NeverSrgb ? Bc3 : texture.format;
    // For 1918 x 1080 in BC3, a row has 480 blocks or 7680 bytes. The 270 rows end at byte
    // 2073600, where the alpha of HapM begins.
    const int32_t rowPitch = CountHapBlocks(width) * (format == Bc1 || format == Bc4 ? 8 : 16);
    const int32_t rowCount = CountHapBlocks(height);
    renderer.UpdateTextureData(texture, blocks, format, width, rowCount, rowPitch);
    return blocks + ptrdiff_t{rowCount} * rowPitch;
}

}  // namespace

std::unique_ptr<HapTextureSet> HapDecoder::CreateTextureSet() const noexcept {
    return Pelora::MakeUnique<HapTextureSet>(format_, width_, height_);
}

void HapTextureSet::CreateTextures(Pelora::Renderer& renderer, bool hasMips) {
    const std::optional<TextureFormats> formats = FindTextureFormats(format_);
    if (!formats) return;
    const auto allocateBlocks = [&](TextureFormat format) {
        // Block textures are rounded up to whole blocks, so a width of 1918 becomes 1920; the
        // output keeps the exact size.
        return renderer.AllocateTexture(CountHapBlocks(width_) * 4u, CountHapBlocks(height_) * 4u, format,
                                        {.cpuWritable = true, .srgb = true});
    };
    blocks_ = allocateBlocks(formats->blocks);
    if (format_ == HapFormat::HapM) alphaBlocks_ = allocateBlocks(TextureFormat::Bc4);
    output_ = renderer.AllocateTexture(width_, height_, formats->output,
                                       {.renderTarget = true, .mips = hasMips, .srgb = true});
}

void HapTextureSet::Upload(Pelora::Renderer& renderer, const uint8_t* decodedFrame) {
    if (!blocks_) return;
    const uint8_t* rest = UploadBlocks(renderer, *blocks_, decodedFrame, width_, height_);
    if (alphaBlocks_) UploadBlocks(renderer, *alphaBlocks_, rest, width_, height_);
    if (!output_) return;

    // Any second source tells the blit that the blocks hold YCoCg.
    GpuTexture* secondSource = alphaBlocks_.get();
    // HapY has no second texture, so its own blocks are passed twice to serve as that sign.
    if (!secondSource && blocks_->format == TextureFormat::Bc3NeverSrgb) secondSource = blocks_.get();
    ConvertFormatBlit(renderer, *output_, *blocks_, secondSource);
}

}  // namespace Quen
