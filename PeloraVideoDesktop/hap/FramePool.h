#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace Quen::VideoTransforms {

struct PooledFrame {
    static constexpr uint32_t kDiscontinuity = 1;
    // The frame has no picture and only carries its time through the pipeline.
    static constexpr uint32_t kUnpooled = 2;

    bool IsUnpooled() const { return (flags & kUnpooled) != 0; }

    std::span<uint8_t> buffer;  // the pool's; not cleared between uses, nor before the first
    int64_t timeHns = 0;
    int64_t durationHns = 0;
    uint32_t flags = 0;
    uint32_t sequence = 0;  // the order of decoding
    int32_t index = 0;      // among the frames of the pool, below its maximum count
};

// The bounded set of frame buffers of one sink. A frame goes round from free, through a decode thread
// and the output queue, to ready, and back to free once it has been presented or passed over.
// Any thread; the pool's lock is the innermost one. Every frame must be given back before the pool ends.
class FramePool {
public:
    static constexpr size_t kBufferAlignment = 512;
    static constexpr uint32_t kEverySequence = 0xFFFFFFFF;

    FramePool(int32_t bufferSize, int32_t maximumFrameCount) noexcept;
    ~FramePool();

    int32_t MaximumFrameCount() const { return maximumFrameCount_; }
    // How many calls of AcquireFrame would succeed now.
    int32_t CountAvailableFrames() const noexcept;
    bool IsEveryFrameReady() const noexcept;

    // Both are null when memory runs out, the first also when every frame is in use.
    PooledFrame* AcquireFrame() noexcept;
    static PooledFrame* NewUnpooledFrame() noexcept;

    // An unpooled frame is deleted.
    void ReleaseFrame(PooledFrame* frame, bool toReady) noexcept;

    // The ready frame of exactly that time, which the caller gives back, or null. Ready frames that it
    // overtakes become free: those decoded before it or, when there is none, those of earlier times.
    PooledFrame* TakeFrameAtTime(int64_t timeHns) noexcept;

    void RecycleFramesBefore(uint32_t sequence) noexcept;

private:
    struct Slot;

    PooledFrame* MakeFrame();
    template <class Predicate>
    void RecycleReadyFrames(Predicate&& isPassed);

    const size_t bufferSize_;
    const int32_t maximumFrameCount_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Slot>> all_;
    // Both have room for all frames, so that giving one back never allocates.
    std::vector<PooledFrame*> ready_;
    std::vector<PooledFrame*> free_;
};

}  // namespace Quen::VideoTransforms
