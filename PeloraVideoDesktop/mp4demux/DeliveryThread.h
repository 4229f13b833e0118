#pragma once

#include "PeloraVideoDesktop/mp4demux/Segment.h"
#include "platform/Thread.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace Quen::Mp4 {

// Runs one segment after another, and idles in between. It outlasts the end of a segment, so a seek
// never has to make a thread and cannot miss one that is just ending.
class DeliveryThread {
public:
    // The body must not throw, and returns soon once IsInterrupted is true.
    explicit DeliveryThread(std::function<void(const Segment&)> body) : body_(std::move(body)) {}
    ~DeliveryThread();

    // The owner never calls these two at the same time. StartThread throws when there is no thread to be had.
    void StartThread(const Segment& segment);
    void StopThread();

    // Interrupts the body and waits for it, but not for ever: a thread that is stuck downstream takes up
    // the next segment when it comes back.
    void Hold();
    void Restart(const Segment& segment);

    bool IsInterrupted() const { return isInterrupted_; }

private:
    std::optional<Segment> WaitForSegment();
    bool IsCallingThread() const { return thread_.IsCallingThread(); }

    const std::function<void(const Segment&)> body_;
    Pelora::Thread thread_;
    std::atomic<bool> isInterrupted_ = false;

    std::mutex lock_;  // innermost; guards the members below
    std::condition_variable changed_;
    std::optional<Segment> nextSegment_;
    bool isIdle_ = true;
    bool mustExit_ = false;
};

}  // namespace Quen::Mp4
