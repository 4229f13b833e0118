/*
 * Passes segments from the owner to one worker thread through nextSegment_, guarded by lock_. The
 * worker loops in WaitForSegment and runs the body outside the lock, so Hold and StopThread can
 * interrupt it meanwhile.
 */
#include "PeloraVideoDesktop/mp4demux/DeliveryThread.h"

#include <utility>

namespace Quen::Mp4 {

DeliveryThread::~DeliveryThread() {
    StopThread();
    // Still joinable only when the worker itself runs this destructor, and a thread cannot join
    // itself.
    if (thread_.joinable()) thread_.detach();
}

void DeliveryThread::StartThread(const Segment& segment) {
    // A thread that stopped itself could not be waited for then.
    if (thread_.joinable() && !IsCallingThread()) StopThread();
    std::lock_guard hold(lock_);
    mustExit_ = false;
    nextSegment_ = segment;
    if (thread_.joinable()) return;
    thread_ = Pelora::Thread([this] {
        while (const std::optional<Segment> next = WaitForSegment()) body_(*next);
    });
}

void DeliveryThread::StopThread() {
    {
        std::lock_guard hold(lock_);
        mustExit_ = isInterrupted_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable() && !IsCallingThread()) thread_.join();
}

void DeliveryThread::Hold() {
    constexpr std::chrono::milliseconds kPatience(2000);
    std::unique_lock hold(lock_);
    // A segment not yet taken is dropped, or the worker could start it after the hold.
    nextSegment_.reset();
    isInterrupted_ = true;
    changed_.wait_for(hold, kPatience, [this] { return isIdle_; });
}

void DeliveryThread::Restart(const Segment& segment) {
    std::lock_guard hold(lock_);
    nextSegment_ = segment;
    changed_.notify_all();
}

std::optional<Segment> DeliveryThread::WaitForSegment() {
    std::unique_lock hold(lock_);
    isIdle_ = true;
    changed_.notify_all();
    changed_.wait(hold, [this] { return mustExit_ || nextSegment_; });
    if (mustExit_) return std::nullopt;
    // Clearing the interrupt in the same locked step that takes the segment means that a later
    // Hold cannot be lost.
    isIdle_ = isInterrupted_ = false;
    return std::exchange(nextSegment_, std::nullopt);
}

}  // namespace Quen::Mp4
