#pragma once

#include <cstdint>

struct IMFSample;

namespace Pelora {
struct GpuTexture;
class Renderer;
}  // namespace Pelora

namespace Quen::VideoTransforms {

struct PooledFrame;

// Where the decoder transform leaves its pictures and the hardware player picks them up. The media
// engine between the two sees only placeholders, so a picture is found again by its time.
class IVideoSinkFromMFT {
public:
    virtual ~IVideoSinkFromMFT() = default;

    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual float GetPixelAspectRatio() const = 0;

    // Decodes straight onto the ready list.
    virtual void DecodeAndQueue(IMFSample* sample) = 0;
    // Any number of threads at once. Null for a damaged sample; a frame without a picture when the pool
    // is exhausted. The caller gives the frame back through ReleaseFrame.
    virtual PooledFrame* DecodeSample(IMFSample* sample) = 0;
    virtual void ReleaseFrame(PooledFrame* frame, bool toReady) = 0;

    // Render thread. The first renderer stays the sink's for life; the sink does not keep it alive.
    virtual void AttachRenderer(Pelora::Renderer& renderer, bool hasMips) = 0;
    // kNoTime before the first frame.
    virtual int64_t LastPresentedTime() const = 0;
    // Render thread. False, with the picture unchanged, when no ready frame has exactly that time.
    virtual bool PresentFrameAtTime(int64_t timeHns) = 0;
    // Null while there is nothing to show. Borrowed for as long as the caller holds the sink.
    virtual Pelora::GpuTexture* OutputTexture() const = 0;
    virtual bool IsTextureSampleLinear() const = 0;

    // Recycles every ready frame.
    virtual void FlushFrames() = 0;
};

}  // namespace Quen::VideoTransforms
