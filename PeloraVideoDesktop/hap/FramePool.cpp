/*
 * Keeps a bounded set of aligned frame buffers that are made on demand and then reused.
 * AcquireFrame hands out a frame, ReleaseFrame puts it on the ready or the free list, and
 * TakeFrameAtTime picks a ready frame and recycles those it overtakes. The private helpers expect
 * the lock to be held already.
 */
#include "PeloraVideoDesktop/hap/FramePool.h"

#include "platform/Guard.h"

#include <algorithm>

namespace Quen::VideoTransforms {

struct FramePool::Slot {
    PooledFrame frame;
    std::unique_ptr<uint8_t[]> storage;
};

FramePool::FramePool(int32_t bufferSize, int32_t maximumFrameCount) noexcept
    : bufferSize_(std::max(bufferSize, 0)), maximumFrameCount_(std::max(maximumFrameCount, 1)) {}

FramePool::~FramePool() = default;

int32_t FramePool::CountAvailableFrames() const noexcept {
    std::lock_guard hold(lock_);
    // Ready frames count as in use. With a maximum of 8, 5 made and 2 free, 3 are in use and 5
    // available: the 2 free ones and 3 still to be made.
    return maximumFrameCount_ - static_cast<int32_t>(all_.size() - free_.size());
}

bool FramePool::IsEveryFrameReady() const noexcept {
    std::lock_guard hold(lock_);
    return std::ssize(ready_) == maximumFrameCount_;
}

PooledFrame* FramePool::AcquireFrame() noexcept {
    std::lock_guard hold(lock_);
    if (free_.empty()) {
        if (std::ssize(all_) >= maximumFrameCount_) return nullptr;
        return Pelora::GuardOr(nullptr, [&] { return MakeFrame(); });
    }
    PooledFrame* frame = free_.back();
    free_.pop_back();
    // Only the flags are reset; times and sequence keep their old values until the caller sets
    // them.
    frame->flags = 0;
    return frame;
}

PooledFrame* FramePool::NewUnpooledFrame() noexcept {
    return new (std::nothrow) PooledFrame{.flags = PooledFrame::kUnpooled};
}

void FramePool::ReleaseFrame(PooledFrame* frame, bool toReady) noexcept {
    if (frame->IsUnpooled()) {
        delete frame;
        return;
    }
    std::lock_guard hold(lock_);
    (toReady ? ready_ : free_).push_back(frame);
}

PooledFrame* FramePool::TakeFrameAtTime(int64_t timeHns) noexcept {
    std::lock_guard hold(lock_);
    // With ready times 0, 400 and 800 in decoding order, asking for 400 returns that frame and
    // frees 0. Asking for 500 returns null and frees 0 and 400.
    const auto found = std::ranges::find(ready_, timeHns, &PooledFrame::timeHns);
    if (found == ready_.end()) {
        RecycleReadyFrames([&](const PooledFrame& frame) { return frame.timeHns < timeHns; });
        return nullptr;
    }
    PooledFrame* taken = *found;
    ready_.erase(found);
    RecycleReadyFrames([&](const PooledFrame& frame) { return frame.sequence < taken->sequence; });
    return taken;
}

void FramePool::RecycleFramesBefore(uint32_t sequence) noexcept {
    std::lock_guard hold(lock_);
    RecycleReadyFrames([&](const PooledFrame& frame) { return frame.sequence < sequence; });
}

PooledFrame* FramePool::MakeFrame() {
    ready_.reserve(all_.size() + 1);
    free_.reserve(all_.size() + 1);
    auto slot = std::make_unique<Slot>();
    slot->frame.index = static_cast<int32_t>(all_.size());
    if (bufferSize_ > 0) {
        // The 511 spare bytes let any start be moved up to a multiple of 512: address 1000 becomes
        // 1024.
        size_t space = bufferSize_ + kBufferAlignment - 1;
        slot->storage = std::make_unique_for_overwrite<uint8_t[]>(space);
        void* start = slot->storage.get();
        slot->frame.buffer = {static_cast<uint8_t*>(std::align(kBufferAlignment, bufferSize_, start, space)),
                              bufferSize_};
    }
    return &all_.emplace_back(std::move(slot))->frame;
}

template <class Predicate>
void FramePool::RecycleReadyFrames(Predicate&& isPassed) {
    for (PooledFrame* frame : ready_) {
        if (isPassed(*frame)) free_.push_back(frame);
    }
    std::erase_if(ready_, [&](const PooledFrame* frame) { return isPassed(*frame); });
}

}  // namespace Quen::VideoTransforms
