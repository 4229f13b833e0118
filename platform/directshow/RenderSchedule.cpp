/*
 * Blocks the streaming thread on one condition variable until the clock reaches a sample's time or
 * a stop or flush interrupts. The control methods change the state under the lock and wake the
 * waiters, whose loops then judge state and clock afresh. The streaming thread reports back
 * through flags under the same lock, which WaitUntilCued, TakeCompletion and HasEnded read.
 */
#include "platform/directshow/RenderSchedule.h"

#include "platform/MediaTime.h"

namespace Pelora {
namespace {

// Sample times come from files. Within this bound, sums with clock times cannot overflow.
constexpr int64_t kMaxStreamTimeHns = int64_t{1} << 60;
constexpr int64_t kHnsPerMillisecond = kHnsPerSecond / 1000;
// A sound card's clock drifts from the one that times our waits.
constexpr int64_t kMaxWaitMilliseconds = 100;

}  // namespace

template <class Change>
void RenderSchedule::Apply(Change&& change) {
    std::lock_guard hold(lock_);
    change();
    // Wakes all, because the streaming thread and a thread in WaitUntilCued may wait on this
    // variable together.
    changed_.notify_all();
}

void RenderSchedule::Stop() {
    Apply([&] {
        state_ = State_Stopped;
        clock_.Reset();
        isFlushing_ = false;
    });
}

void RenderSchedule::Pause() {
    Apply([&] {
        // Only a start from a stop needs a new cue. A pause while running keeps isCued_, so
        // WaitUntilCued can return at once.
        if (state_ == State_Stopped) isCued_ = hasEnded_ = false;
        state_ = State_Paused;
    });
}

void RenderSchedule::Run(ComPtr<IReferenceClock> clock, int64_t startHns) {
    Apply([&] {
        state_ = State_Running;
        clock_ = clock;
        startHns_ = startHns;
        // hasEnded_ stays, so running again after the end reports completion once more.
        isCompletionReported_ = false;
    });
}

void RenderSchedule::BeginFlush() {
    Apply([&] {
        isFlushing_ = true;
        isCued_ = hasEnded_ = isCompletionReported_ = false;
    });
}

void RenderSchedule::EndFlush() {
    Apply([&] { isFlushing_ = false; });
}

bool RenderSchedule::WaitUntilCued(DWORD milliseconds) {
    std::unique_lock hold(lock_);
    // True as well when the state is or becomes running or stopped, since there is then no pause
    // to complete.
    return changed_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                             [&] { return isCued_ || state_ != State_Paused; });
}

bool RenderSchedule::TakeCompletion() {
    std::lock_guard hold(lock_);
    // The exchange must come last: it marks completion as reported only if the first two tests
    // hold.
    return state_ == State_Running && hasEnded_ && !std::exchange(isCompletionReported_, true);
}

bool RenderSchedule::HasEnded() const {
    std::lock_guard hold(lock_);
    return hasEnded_;
}

HRESULT RenderSchedule::CheckStreaming() const {
    std::lock_guard hold(lock_);
    if (state_ == State_Stopped) return VFW_E_WRONG_STATE;
    if (isFlushing_) return S_FALSE;
    return hasEnded_ ? VFW_E_SAMPLE_REJECTED_EOS : S_OK;
}

bool RenderSchedule::IsRunning() const {
    std::lock_guard hold(lock_);
    return state_ == State_Running;
}

void RenderSchedule::NoteCued() {
    std::lock_guard hold(lock_);
    // An interrupted thread leaves isCued_ alone, and samples after the first wake nobody.
    if (IsInterrupted() || std::exchange(isCued_, true)) return;
    changed_.notify_all();
}

std::optional<int64_t> RenderSchedule::WaitUntilDue(std::optional<int64_t> streamTimeHns) {
    std::unique_lock hold(lock_);
    while (!IsInterrupted()) {
        const int64_t lateHns = MeasureLateness(streamTimeHns);
        // Lateness is 0 while paused as well, so the state has to be tested too; the wait below
        // then has no time limit.
        if (state_ == State_Running && lateHns >= 0) return lateHns;
        WaitForChangeOrClock(hold, -lateHns);
    }
    return std::nullopt;
}

void RenderSchedule::EndStream(std::optional<int64_t> streamTimeHns) {
    std::unique_lock hold(lock_);
    while (!IsInterrupted()) {
        const int64_t lateHns = MeasureLateness(streamTimeHns);
        // Unlike in WaitUntilDue, a pause lets this through: the end is recorded at once and
        // completes the cue.
        if (lateHns >= 0) {
            isCued_ = hasEnded_ = true;
            changed_.notify_all();
            return;
        }
        WaitForChangeOrClock(hold, -lateHns);
    }
}

// Negative while the time lies ahead; 0 unless a clock runs.
int64_t RenderSchedule::MeasureLateness(std::optional<int64_t> streamTimeHns) const {
    REFERENCE_TIME nowHns = 0;
    if (state_ != State_Running || !streamTimeHns || !clock_ || FAILED(clock_->GetTime(&nowHns))) return 0;
    // With the clock at 5,000,000, a start of 3,000,000 and a sample at 2,500,000, the result is
    // -500,000: 50 ms early.
    return nowHns - startHns_ - std::clamp(*streamTimeHns, -kMaxStreamTimeHns, kMaxStreamTimeHns);
}

// Waking early is harmless: the callers look at the clock again.
void RenderSchedule::WaitForChangeOrClock(std::unique_lock<std::mutex>& hold, int64_t earlyHns) {
    if (earlyHns <= 0) return changed_.wait(hold);
    // Rounds up, so 5,000 units wait 1 ms; rounding down would give 0 and make the caller's loop
    // spin.
    const int64_t milliseconds = (earlyHns + kHnsPerMillisecond - 1) / kHnsPerMillisecond;
    changed_.wait_for(hold, std::chrono::milliseconds(std::min(milliseconds, kMaxWaitMilliseconds)));
}

}  // namespace Pelora
