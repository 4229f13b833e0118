/*
 * Decodes Notch frames on the GPU in two compute passes. Initialise loads the shaders and makes an
 * input buffer for each frame index, Upload fills one of these, and Dispatch turns it into a
 * picture. The first pass writes an intermediate texture that the second reads to produce the
 * output. All passes share one constant buffer, which tells them where each area of the frame
 * starts.
 */
#include "PeloraVideoDesktop/hap/NotchComputeDecoder.h"

namespace Quen::VideoTransforms {
namespace {

using Pelora::Renderer;
using Pelora::ResourceUsage;

constexpr uint8_t kBitfieldPass[] = {
#include "shaders/NotchBitfield.inc"
};
constexpr uint8_t kColourPass[] = {
#include "shaders/NotchColour.inc"
};
constexpr uint8_t kColourAlphaPass[] = {
#include "shaders/NotchColourAlpha.inc"
};

// The constant buffer of shaders/NotchFrame.hlsli.
struct FrameLayout {
    uint32_t numBlocksX;
    uint32_t numBlocksY;
    uint32_t numChromaBlocksX;
    uint32_t numChromaBlocksY;
    // The offsets count 32-bit words from the start of the frame, header included.
    uint32_t lumaRowDataOffset;
    uint32_t lumaControlDataOffset;
    uint32_t chromaDataOffset;
    uint32_t chromaOffsetDataOffset;
    uint32_t alphaControlWordOffset;
};
// Nine fields of four bytes. This catches an added field or padding, but not two fields that have
// changed places.
static_assert(sizeof(FrameLayout) == 36);

FrameLayout ComputeLayout(const NotchFrameHeader& frame) {
    FrameLayout layout = {.numBlocksX = (frame.width + 3) / 4,
                          .numBlocksY = (frame.height + 3) / 4,
                          .numChromaBlocksX = (frame.width + 15) / 16,
                          .numChromaBlocksY = (frame.height + 15) / 16,
                          .lumaRowDataOffset = NotchFrameHeader::kWordCount};
    // An area is 16 x 16 pixels, or 4 x 4 blocks. A frame of 1920 x 1080 has 480 x 270 blocks and
    // 120 x 68 areas, 8160 in all. Behind the header come 270 words of row data, 8160 of chroma
    // offsets and 130560 of luma control.
    const uint32_t areaCount = layout.numChromaBlocksX * layout.numChromaBlocksY;
    layout.chromaOffsetDataOffset = layout.lumaRowDataOffset + layout.numBlocksY;
    layout.lumaControlDataOffset = layout.chromaOffsetDataOffset + areaCount;
    layout.alphaControlWordOffset = layout.lumaControlDataOffset + 16 * areaCount;
    // Alpha adds two words an area, 16320 in that example. Without it the chroma data starts right
    // where the alpha words would.
    layout.chromaDataOffset = layout.alphaControlWordOffset + (frame.hasAlpha ? 2 * areaCount : 0);
    return layout;
}

}  // namespace

bool NotchComputeDecoder::Initialise(Renderer& renderer, uint32_t width, uint32_t height) {
    // A width other than 0 marks a decoder that is ready, so a second call is refused. The size is
    // stored last, and Upload therefore refuses to work after a failed start.
    if (width_ != 0 || !LoadShader(renderer, kBitfieldPass, bitfieldPass_) ||
        !LoadShader(renderer, kColourPass, colourPass_) ||
        !LoadShader(renderer, kColourAlphaPass, colourAlphaPass_)) {
        return false;
    }
    const FrameLayout layout = ComputeLayout({.width = width, .height = height});
    // One texel holds 64 bits for each block of 4 x 4 pixels. The texture is made for the full
    // stream size and serves every frame that fits in it.
    const Pelora::ResourceDescription::Texture bitfield = {layout.numBlocksX, layout.numBlocksY,
                                                           Pelora::FromDxgiFormat(DXGI_FORMAT_R32G32_UINT),
                                                           Pelora::TextureFlags::kUnorderedAccess};
    if (!Pelora::GetResourceRegistry().CreateTexture(bitfield, bitfieldTexture_) ||
        !renderer.EnsureTexture(*bitfieldTexture_)) {
        return false;
    }
    const uint64_t frameBytes =
        ComputeNotchFrameBytes(static_cast<int32_t>(width), static_cast<int32_t>(height));
    for (Pelora::GpuBuffer& buffer : inputBuffers_) {
        if (!renderer.AllocateBuffer({.byteSize = frameBytes}, buffer)) return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool NotchComputeDecoder::LoadShader(Renderer& renderer, std::span<const uint8_t> bytecode,
                                     Pelora::GpuShader& shader) {
    // Because every shader gets the same buffer, Dispatch sets the constants once for both passes.
    return renderer.LoadShader({Pelora::ShaderStage::Compute, bytecode}, shader) &&
           shader.AddConstantBuffer(constants_);
}

bool NotchComputeDecoder::Upload(Renderer& renderer, int32_t frameIndex, std::span<const uint8_t> frame) {
    if (width_ == 0) return false;
    Pelora::GpuBuffer& input = inputBuffers_.at(frameIndex);
    input.MarkInstancesDirty();  // so that a failure cannot pass the previous frame off as this one
    const Pelora::RendererLock hold(&renderer);
    return renderer.UploadBuffer(input, frame.data(), frame.size());
}

bool NotchComputeDecoder::IsUploaded(const Renderer& renderer, int32_t frameIndex) const {
    const Pelora::GpuResourceInstance* input = inputBuffers_.at(frameIndex).FindInstance(renderer);
    // Relies on Upload marking the buffer dirty before it tries, so a frame whose upload failed is
    // not dispatched.
    return input && !input->isDirty;
}

bool NotchComputeDecoder::Dispatch(Renderer& renderer, Pelora::GpuTexture& output,
                                   const NotchFrameHeader& frame, int32_t frameIndex) {
    if (!frame.FitsIn(width_, height_) || !IsUploaded(renderer, frameIndex)) return false;
    // Alpha may come and go within a stream, and moves the areas behind it.
    const FrameLayout layout = ComputeLayout(frame);
    if (!constants_.SetData(&layout, sizeof(layout))) return false;

    const Pelora::RendererLock hold(&renderer);
    renderer.SetComputeResource(&inputBuffers_[frameIndex], 0, ResourceUsage::Read);
    renderer.SetTexture(bitfieldTexture_.get(), 0, ResourceUsage::ReadWrite);
    // One thread group for each row of blocks, 270 for a height of 1080.
    bool isDecoded = renderer.RunCompute(bitfieldPass_, layout.numBlocksY, 1, 1);
    if (isDecoded) {
        // The output takes slot 0 first, so the intermediate texture is no longer bound there for
        // writing when it is bound for reading.
        renderer.SetTexture(&output, 0, ResourceUsage::ReadWrite);
        renderer.SetTexture(bitfieldTexture_.get(), 1, ResourceUsage::Read);
        // Here a thread group covers one area of 16 x 16 pixels.
        isDecoded = renderer.RunCompute(frame.hasAlpha ? colourAlphaPass_ : colourPass_,
                                        layout.numChromaBlocksX, layout.numChromaBlocksY, 1);
    }
    // Reached after a failed pass too, so that no binding outlives the call.
    renderer.ClearBindings();
    return isDecoded;
}

}  // namespace Quen::VideoTransforms
