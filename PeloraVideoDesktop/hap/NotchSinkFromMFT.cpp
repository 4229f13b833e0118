/*
 * Decompresses NotchLC samples into pooled buffers and has compute passes turn the presented one
 * into a 10-bit texture. The upload between the two happens on the decode thread if a protected
 * renderer is attached by then, and otherwise in PresentFrame. The frame's index picks the
 * decoder's input buffer in both cases.
 */
#include "PeloraVideoDesktop/hap/NotchSinkFromMFT.h"

namespace Quen::VideoTransforms {

using Pelora::Renderer;

// The base is built before decoder_, so the pool can already tell how many input buffers are
// needed.
NotchSinkFromMFT::NotchSinkFromMFT(const VideoSinkSettings& settings)
    : VideoSinkBase(settings, ComputeNotchFrameBytes(settings.width, settings.height)),
      decoder_(Pool().MaximumFrameCount()) {}

// The pipeline decodes the first frames before the player's first render event brings a renderer.
bool NotchSinkFromMFT::DecodeFrame(std::span<const uint8_t> compressed, PooledFrame& frame) {
    const std::optional<NotchFrameHeader> header = DecompressNotchFrame(compressed, frame.buffer);
    if (!header || !header->FitsIn(GetWidth(), GetHeight())) return false;
    const std::shared_ptr<Renderer> renderer = FindRenderer();
    // The result can be dropped, because PresentFrame tries again when the decoder does not report
    // the buffer as uploaded.
    if (renderer && renderer->IsMultithreadProtected()) UploadFrame(*renderer, frame, *header);
    return true;
}

// A failure is final, and leaves a sink that never presents: it would only repeat at every render event.
bool NotchSinkFromMFT::CreateGpuObjects(Renderer& renderer, bool) {
    output_ = renderer.AllocateTexture(GetWidth(), GetHeight(), Pelora::TextureFormat::Rgb10A2,
                                       {.renderTarget = true, .srgb = true, .unorderedAccess = true});
    if (output_ && renderer.EnsureTexture(*output_)) {
        SetOutputTexture(output_.get());
        decoder_.Initialise(renderer, GetWidth(), GetHeight());
    }
    return true;
}

bool NotchSinkFromMFT::PresentFrame(Renderer& renderer, const PooledFrame& frame) {
    const NotchFrameHeader header = ReadNotchFrameHeader(frame.buffer).value();
    // Without protection, IsUploaded may still be true from an earlier frame in the same buffer,
    // so it counts only where the decode threads upload.
    const bool isUploaded = renderer.IsMultithreadProtected() && decoder_.IsUploaded(renderer, frame.index);
    return (isUploaded || UploadFrame(renderer, frame, header)) &&
           decoder_.Dispatch(renderer, *output_, header, frame.index);
}

bool NotchSinkFromMFT::UploadFrame(Renderer& renderer, const PooledFrame& frame,
                                   const NotchFrameHeader& header) {
    return decoder_.Upload(renderer, frame.index, frame.buffer.first(header.byteCount));
}

}  // namespace Quen::VideoTransforms
