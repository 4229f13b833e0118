#pragma once

#include "PeloraVideoDesktop/hap/NotchFrame.h"
#include "renderer/Renderer.h"

namespace Quen::VideoTransforms {

// Turns decompressed NotchLC frames into a texture with two compute passes. Each frame of the pool has
// an input buffer of its own, so one can be uploaded while another is decoded. Every call takes the
// renderer that Initialise was given; the objects on it are released with this one.
class NotchComputeDecoder {
public:
    explicit NotchComputeDecoder(int32_t inputBufferCount) : inputBuffers_(inputBufferCount) {}

    // Once, with the size of the stream. After a failure every upload and dispatch fails.
    bool Initialise(Pelora::Renderer& renderer, uint32_t width, uint32_t height);

    // Any thread, when the renderer is protected against several.
    bool Upload(Pelora::Renderer& renderer, int32_t frameIndex, std::span<const uint8_t> frame);
    // False before the first upload to that buffer and after one that failed.
    bool IsUploaded(const Pelora::Renderer& renderer, int32_t frameIndex) const;

    // Render thread.
    bool Dispatch(Pelora::Renderer& renderer, Pelora::GpuTexture& output, const NotchFrameHeader& frame,
                  int32_t frameIndex);

private:
    bool LoadShader(Pelora::Renderer& renderer, std::span<const uint8_t> bytecode, Pelora::GpuShader& shader);

    // The size of the stream; 0 until Initialise has succeeded.
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    Pelora::GpuConstantBuffer constants_;  // outlives the shaders that list it
    Pelora::GpuShader bitfieldPass_;
    Pelora::GpuShader colourPass_;
    Pelora::GpuShader colourAlphaPass_;
    Pelora::TexturePtr bitfieldTexture_;
    std::vector<Pelora::GpuBuffer> inputBuffers_;
};

}  // namespace Quen::VideoTransforms
