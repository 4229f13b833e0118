#pragma once

#include "PeloraVideoDesktop/hap/HapTextureSet.h"
#include "PeloraVideoDesktop/players/directshow/FrameSinkPool.h"

namespace Quen::DirectShow {

struct PictureOptions {
    bool hasMipmaps = false;
    bool allowsTenBit = false;
};

// The textures that frames of one layout go through on their way to the engine.
class FrameTextures {
public:
    // Null when one of them cannot be made.
    static std::unique_ptr<FrameTextures> Create(Pelora::Renderer& renderer, const FrameSinkPool& pool,
                                                 const PictureOptions& options);

    explicit FrameTextures(const FrameLayout& layout) : layout_(layout) {}

    // What the engine samples.
    Pelora::GpuTexture* GetDisplayTexture() const;
    void Upload(Pelora::Renderer& renderer, const uint8_t* frame);

private:
    bool CreateForHap(Pelora::Renderer& renderer, const HapDecoder& decoder, const PictureOptions& options);
    bool CreateForRgb(Pelora::Renderer& renderer, const PictureOptions& options);
    bool CreateForPlanes(Pelora::Renderer& renderer, const PictureOptions& options);

    const FrameLayout layout_;
    std::unique_ptr<HapTextureSet> hap_;
    Pelora::TexturePtr upload_;  // the pixels, or the luma plane
    Pelora::TexturePtr chroma_;
    Pelora::TexturePtr target_;  // only when the upload needs converting or a mip chain
};

}  // namespace Quen::DirectShow
