#pragma once

#include "platform/directshow/DirectShow.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace Pelora {

// Where a renderer's streaming thread meets the threads that change its state or flush it: holds the
// streaming thread back while the graph is paused and until the clock says that a sample is due.
class RenderSchedule {
public:
    void Stop();
    void Pause();
    // Without a clock every sample is due at once.
    void Run(ComPtr<IReferenceClock> clock, int64_t startHns);
    void BeginFlush();
    void EndFlush();

    // A pause is complete once a sample or the end of the stream has arrived. False after the time-out.
    bool WaitUntilCued(DWORD milliseconds);
    // True once for each time that the graph runs past the end of the stream.
    bool TakeCompletion();
    // Since the last flush or start from a stop: the end of the stream has come and its last sample's time
    // has passed.
    bool HasEnded() const;

    // The rest is for the streaming thread.

    // S_OK, or what to answer the sender who may not send now.
    HRESULT CheckStreaming() const;
    bool IsRunning() const;
    void NoteCued();

    // How late the thread is let go, 0 at best; nothing when a stop or a flush ended the wait.
    std::optional<int64_t> WaitUntilDue(std::optional<int64_t> streamTimeHns);
    // Lets the last sample play out, but never waits through a pause.
    void EndStream(std::optional<int64_t> streamTimeHns);

private:
    template <class Change>
    void Apply(Change&& change);
    bool IsInterrupted() const { return state_ == State_Stopped || isFlushing_; }
    int64_t MeasureLateness(std::optional<int64_t> streamTimeHns) const;
    void WaitForChangeOrClock(std::unique_lock<std::mutex>& hold, int64_t earlyHns);

    std::condition_variable changed_;
    mutable std::mutex lock_;  // guards everything below
    FILTER_STATE state_ = State_Stopped;
    ComPtr<IReferenceClock> clock_;
    int64_t startHns_ = 0;
    bool isFlushing_ = false;
    bool isCued_ = false;
    bool hasEnded_ = false;
    bool isCompletionReported_ = false;
};

}  // namespace Pelora
