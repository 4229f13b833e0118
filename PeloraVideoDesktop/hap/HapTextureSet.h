#pragma once

#include "PeloraVideoDesktop/hap/HapFormat.h"
#include "renderer/Renderer.h"

namespace Quen {

// The textures of one Hap stream: those that take the decoded blocks as they are, and the plain picture
// that they are converted into, so that the engine samples every variant alike. One thread at a time,
// and always with the same renderer.
class HapTextureSet {
public:
    HapTextureSet(HapFormat format, int32_t width, int32_t height) noexcept
        : format_(format), width_(width), height_(height) {}

    // A texture that cannot be made stays null.
    void CreateTextures(Pelora::Renderer& renderer, bool hasMips);

    // Takes a whole frame as HapDecoder delivers it. Regenerating the mips is left to the owner.
    void Upload(Pelora::Renderer& renderer, const uint8_t* decodedFrame);

    Pelora::GpuTexture* OutputTexture() const { return output_.get(); }
    // The output texture or, failing that, the blocks themselves.
    Pelora::GpuTexture* ShownTexture() const { return output_ ? output_.get() : blocks_.get(); }

private:
    const HapFormat format_;
    const int32_t width_;
    const int32_t height_;
    Pelora::TexturePtr blocks_;
    Pelora::TexturePtr alphaBlocks_;  // HapM only
    Pelora::TexturePtr output_;
};

}  // namespace Quen
