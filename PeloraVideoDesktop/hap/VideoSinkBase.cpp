/*
 * Carries a sample from the decode threads to the render thread by way of the frame pool, and
 * leaves the codec's work to three hooks. Decoding runs without the sink lock, while attaching and
 * presenting take it. Exceptions from the hooks are turned into false, so a frame taken from the
 * pool is still given back.
 */
#include "PeloraVideoDesktop/hap/VideoSinkBase.h"

#include "platform/MediaFoundation.h"
#include "renderer/Renderer.h"

namespace Quen::VideoTransforms {

using Pelora::GuardOr;

VideoSinkBase::VideoSinkBase(const VideoSinkSettings& settings, int32_t frameBytes) noexcept
    : settings_(settings), pool_(frameBytes, settings.maximumFrameCount) {}

void VideoSinkBase::DecodeAndQueue(IMFSample* sample) {
    ReleaseFrame(DecodeSample(sample), true);
}

PooledFrame* VideoSinkBase::DecodeSample(IMFSample* sample) {
    if (!sample) return nullptr;
    PooledFrame* frame = pool_.AcquireFrame();
    // With no pooled frame to be had, an unpooled one still carries the sample's times, but
    // nothing is decoded into it.
    if (!frame) frame = FramePool::NewUnpooledFrame();
    if (!frame) return nullptr;
    if (!frame->IsUnpooled() && !DecodeInto(sample, *frame)) {
        pool_.ReleaseFrame(frame, false);
        return nullptr;
    }
    if (FAILED(sample->GetSampleTime(&frame->timeHns))) frame->timeHns = 0;
    if (FAILED(sample->GetSampleDuration(&frame->durationHns))) frame->durationHns = 0;
    return frame;
}

void VideoSinkBase::ReleaseFrame(PooledFrame* frame, bool toReady) {
    if (frame) pool_.ReleaseFrame(frame, toReady);
}

void VideoSinkBase::AttachRenderer(Pelora::Renderer& renderer, bool hasMips) {
    std::lock_guard hold(sinkLock_);
    if (isAttached_ || !GuardOr(false, [&] { return CreateGpuObjects(renderer, hasMips); })) return;
    renderer_ = renderer.weak_from_this();
    isAttached_ = true;
}

bool VideoSinkBase::PresentFrameAtTime(int64_t timeHns) {
    // Declared before the lock, so that if this is the last reference, the renderer is destroyed
    // after the lock is released.
    const std::shared_ptr<Pelora::Renderer> renderer = FindRenderer();
    std::lock_guard hold(sinkLock_);
    PooledFrame* frame = pool_.TakeFrameAtTime(timeHns);
    if (!frame) return false;
    const bool isPresented = renderer && GuardOr(false, [&] { return PresentFrame(*renderer, *frame); });
    if (isPresented) lastPresentedHns_ = timeHns;
    // The frame is given back as not ready even when there was no renderer or the hook failed, so
    // it is not tried again.
    pool_.ReleaseFrame(frame, false);
    return isPresented;
}

void VideoSinkBase::FlushFrames() {
    pool_.RecycleFramesBefore(FramePool::kEverySequence);
}

std::shared_ptr<Pelora::Renderer> VideoSinkBase::FindRenderer() const {
    // The flag is read first: until it is set, AttachRenderer may be writing renderer_ on another
    // thread.
    return isAttached_ ? renderer_.lock() : nullptr;
}

bool VideoSinkBase::DecodeInto(IMFSample* sample, PooledFrame& frame) {
    const Pelora::MediaBufferLock compressed(sample);
    return SUCCEEDED(compressed.Result()) &&
           GuardOr(false, [&] { return DecodeFrame(compressed.Data(), frame); });
}

}  // namespace Quen::VideoTransforms
