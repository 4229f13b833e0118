/*
 * Connects a Hap decoder to the sink's base class: frames are decompressed into pooled buffers,
 * and a presented one is uploaded through the texture set, whose shown texture becomes the sink's
 * output.
 */
#include "PeloraVideoDesktop/hap/HapSinkFromMFT.h"

#include "PeloraVideoDesktop/hap/HapTextureSet.h"

namespace Quen::VideoTransforms {

HapSinkFromMFT::HapSinkFromMFT(const VideoSinkSettings& settings, HapFormat format) noexcept
    : VideoSinkBase(settings, ComputeHapFrameBytes(format, settings.width, settings.height)),
      decoder_(HapDecoder::kWorkerCount, format, settings.width, settings.height) {
    decoder_.StartWorkers();
}

HapSinkFromMFT::~HapSinkFromMFT() = default;

bool HapSinkFromMFT::DecodeFrame(std::span<const uint8_t> compressed, PooledFrame& frame) {
    return decoder_.Decode(compressed.data(), static_cast<uint32_t>(compressed.size()), frame.buffer.data(),
                           decoder_.DecodedSize());
}

// A picture is shown once the blocks have a texture, even where the conversion has none.
bool HapSinkFromMFT::CreateGpuObjects(Pelora::Renderer& renderer, bool hasMips) {
    textureSet_ = decoder_.CreateTextureSet();
    if (textureSet_) textureSet_->CreateTextures(renderer, hasMips);
    // A set with nothing to show is dropped and reported as a failure. PresentFrame uses the set
    // without a check, so it relies on this method having returned true.
    if (textureSet_ && !textureSet_->ShownTexture()) textureSet_.reset();
    return textureSet_ != nullptr;
}

bool HapSinkFromMFT::PresentFrame(Pelora::Renderer& renderer, const PooledFrame& frame) {
    textureSet_->Upload(renderer, frame.buffer.data());
    SetOutputTexture(textureSet_->ShownTexture());
    return true;
}

}  // namespace Quen::VideoTransforms
