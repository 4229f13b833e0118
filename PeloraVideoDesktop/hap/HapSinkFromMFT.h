#pragma once

#include "PeloraVideoDesktop/hap/HapDecoder.h"
#include "PeloraVideoDesktop/hap/VideoSinkBase.h"

namespace Quen::VideoTransforms {

// Decodes Hap frames into texture blocks on the decode threads; uploads and converts one when it is
// presented.
class HapSinkFromMFT final : public VideoSinkBase {
public:
    HapSinkFromMFT(const VideoSinkSettings& settings, HapFormat format) noexcept;
    ~HapSinkFromMFT() override;

    bool IsTextureSampleLinear() const override { return true; }

private:
    bool DecodeFrame(std::span<const uint8_t> compressed, PooledFrame& frame) override;
    bool CreateGpuObjects(Pelora::Renderer& renderer, bool hasMips) override;
    bool PresentFrame(Pelora::Renderer& renderer, const PooledFrame& frame) override;

    HapDecoder decoder_;
    std::unique_ptr<HapTextureSet> textureSet_;
};

}  // namespace Quen::VideoTransforms
