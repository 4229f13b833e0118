#pragma once

#include "PeloraVideoDesktop/hap/NotchComputeDecoder.h"
#include "PeloraVideoDesktop/hap/VideoSinkBase.h"

namespace Quen::VideoTransforms {

// Decompresses NotchLC frames on the decode threads and has the GPU decode one when it is presented.
// The decode threads also upload, where the device allows it; any other frame is uploaded when presented.
class NotchSinkFromMFT final : public VideoSinkBase {
public:
    explicit NotchSinkFromMFT(const VideoSinkSettings& settings);

    bool IsTextureSampleLinear() const override { return false; }

private:
    bool DecodeFrame(std::span<const uint8_t> compressed, PooledFrame& frame) override;
    bool CreateGpuObjects(Pelora::Renderer& renderer, bool hasMips) override;
    bool PresentFrame(Pelora::Renderer& renderer, const PooledFrame& frame) override;
    bool UploadFrame(Pelora::Renderer& renderer, const PooledFrame& frame, const NotchFrameHeader& header);

    NotchComputeDecoder decoder_;
    Pelora::TexturePtr output_;
};

}  // namespace Quen::VideoTransforms
