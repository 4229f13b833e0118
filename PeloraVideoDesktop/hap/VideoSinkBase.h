#pragma once

#include "PeloraVideoDesktop/hap/FramePool.h"
#include "PeloraVideoDesktop/hap/IVideoSinkFromMFT.h"
#include "platform/MediaTime.h"

#include <atomic>

namespace Quen::VideoTransforms {

struct VideoSinkSettings {
    int32_t width = 0;
    int32_t height = 0;
    float pixelAspectRatio = 1.0f;
    int32_t maximumFrameCount = 1;
};

// The half of a sink that is the same for every codec: the frame pool, the times and the renderer.
// The hooks may throw, which counts as false.
class VideoSinkBase : public IVideoSinkFromMFT {
public:
    int32_t GetWidth() const final { return settings_.width; }
    int32_t GetHeight() const final { return settings_.height; }
    float GetPixelAspectRatio() const final { return settings_.pixelAspectRatio; }

    void DecodeAndQueue(IMFSample* sample) final;
    PooledFrame* DecodeSample(IMFSample* sample) final;
    void ReleaseFrame(PooledFrame* frame, bool toReady) final;

    void AttachRenderer(Pelora::Renderer& renderer, bool hasMips) final;
    int64_t LastPresentedTime() const final { return lastPresentedHns_; }
    bool PresentFrameAtTime(int64_t timeHns) final;
    Pelora::GpuTexture* OutputTexture() const final { return outputTexture_; }

    void FlushFrames() final;

    const FramePool& Pool() const { return pool_; }

protected:
    VideoSinkBase(const VideoSinkSettings& settings, int32_t frameBytes) noexcept;

    // Several decode threads at once, under no lock. Fills the frame's buffer.
    virtual bool DecodeFrame(std::span<const uint8_t> compressed, PooledFrame& frame) = 0;
    // Both under the sink lock. The first is called until it succeeds, the second only after that.
    virtual bool CreateGpuObjects(Pelora::Renderer& renderer, bool hasMips) = 0;
    virtual bool PresentFrame(Pelora::Renderer& renderer, const PooledFrame& frame) = 0;

    // The derived sink owns the texture and keeps it to the end.
    void SetOutputTexture(Pelora::GpuTexture* texture) { outputTexture_ = texture; }

    // Any thread. Null until CreateGpuObjects has succeeded, and once the renderer is gone.
    std::shared_ptr<Pelora::Renderer> FindRenderer() const;

private:
    bool DecodeInto(IMFSample* sample, PooledFrame& frame);

    const VideoSinkSettings settings_;
    FramePool pool_;
    std::mutex sinkLock_;                       // taken before the pool's lock and the device's protection
    std::weak_ptr<Pelora::Renderer> renderer_;  // written once, before isAttached_
    std::atomic<bool> isAttached_ = false;
    std::atomic<Pelora::GpuTexture*> outputTexture_ = nullptr;
    std::atomic<int64_t> lastPresentedHns_ = Pelora::kNoTime;
};

}  // namespace Quen::VideoTransforms
