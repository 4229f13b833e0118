#include "platform/directshow/RenderSchedule.h"

#include "platform/MediaTime.h"

namespace Pelora {
namespace {

// Sample times come from files. Within this bound, sums with clock times cannot overflow.
constexpr int64_t kMaxStreamTimeHns = int64_t{1} << 60;
constexpr int64_t kHnsPerMillisecond = kHnsPerSecond / 1000;

}  // namespace

RenderSchedule::RenderSchedule() {
    if (!changed_) throw std::bad_alloc();
}

template <class Change>
void RenderSchedule::Apply(Change&& change) {
    std::lock_guard hold(lock_);
    change();
    changed_.Set();
    cuedOrChanged_.notify_all();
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
        if (state_ == State_Stopped) isCued_ = hasEnded_ = false;
        state_ = State_Paused;
    });
}

void RenderSchedule::Run(ComPtr<IReferenceClock> clock, int64_t startHns) {
    Apply([&] {
        state_ = State_Running;
        clock_ = clock;
        startHns_ = startHns;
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
    return cuedOrChanged_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                   [&] { return isCued_ || state_ != State_Paused; });
}

bool RenderSchedule::TakeCompletion() {
    std::lock_guard hold(lock_);
    return state_ == State_Running && hasEnded_ && !std::exchange(isCompletionReported_, true);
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
    if (IsInterrupted() || std::exchange(isCued_, true)) return;
    cuedOrChanged_.notify_all();
}

std::optional<int64_t> RenderSchedule::WaitUntilDue(std::optional<int64_t> streamTimeHns) {
    std::unique_lock hold(lock_);
    while (!IsInterrupted()) {
        const int64_t lateHns = MeasureLateness(streamTimeHns);
        if (state_ == State_Running && lateHns >= 0) return lateHns;
        WaitForChangeOrClock(hold, -lateHns);
    }
    return std::nullopt;
}

void RenderSchedule::EndStream(std::optional<int64_t> streamTimeHns) {
    std::unique_lock hold(lock_);
    while (!IsInterrupted()) {
        const int64_t lateHns = MeasureLateness(streamTimeHns);
        if (lateHns >= 0) {
            isCued_ = hasEnded_ = true;
            cuedOrChanged_.notify_all();
            return;
        }
        WaitForChangeOrClock(hold, -lateHns);
    }
}

// Negative while the time lies ahead; 0 unless a clock runs.
int64_t RenderSchedule::MeasureLateness(std::optional<int64_t> streamTimeHns) const {
    REFERENCE_TIME nowHns = 0;
    if (state_ != State_Running || !streamTimeHns || !clock_ || FAILED(clock_->GetTime(&nowHns))) return 0;
    return nowHns - startHns_ - std::clamp(*streamTimeHns, -kMaxStreamTimeHns, kMaxStreamTimeHns);
}

// The clock's own signal is finer than a time-out, which only covers a clock that refuses or forgets.
// Waking early is harmless: the callers look at the clock again.
void RenderSchedule::WaitForChangeOrClock(std::unique_lock<std::mutex>& hold, int64_t earlyHns) {
    const ComPtr<IReferenceClock> clock = clock_;
    hold.unlock();
    if (earlyHns <= 0) {
        changed_.Wait();
    } else {
        const int64_t waitHns = std::min(earlyHns, kHnsPerSecond);
        const auto signal = reinterpret_cast<HEVENT>(changed_.Handle());
        REFERENCE_TIME nowHns = 0;
        DWORD_PTR advice = 0;
        const bool isAdvised = SUCCEEDED(clock->GetTime(&nowHns)) &&
                               SUCCEEDED(clock->AdviseTime(nowHns, waitHns, signal, &advice));
        changed_.Wait(static_cast<DWORD>(waitHns / kHnsPerMillisecond + 1));
        if (isAdvised) clock->Unadvise(advice);
    }
    hold.lock();
}

}  // namespace Pelora
