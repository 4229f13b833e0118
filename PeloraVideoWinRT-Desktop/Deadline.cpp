/*
 * Joins an outer stop token and a time limit into one stop source: whichever comes first requests
 * the stop.
 */
#include "PeloraVideoWinRT-Desktop/Deadline.h"

#include "platform/Com.h"

namespace Pelora::WinRT {
namespace {

constexpr int64_t kHnsPerMillisecond = 10'000;

}  // namespace

Deadline::Deadline(const std::stop_token& outer, std::chrono::milliseconds limit)
    : link_(outer, Forward{&source_}), timer_(CreateThreadpoolTimer(OnTimeUp, &source_, nullptr)) {
    if (!timer_) throw HResultError{HRESULT_FROM_WIN32(GetLastError())};
    // A negative due time counts, in 100-ns units, from now.
    ULARGE_INTEGER dueTime{};
    // A limit of 1500 ms becomes -15,000,000.
    dueTime.QuadPart = static_cast<ULONGLONG>(-limit.count() * kHnsPerMillisecond);
    FILETIME due{.dwLowDateTime = dueTime.LowPart, .dwHighDateTime = dueTime.HighPart};
    SetThreadpoolTimer(timer_, &due, 0, 0);
}

Deadline::~Deadline() {
    SetThreadpoolTimer(timer_, nullptr, 0, 0);
    // A running callback still uses source_, so it must finish first. Destroying the Deadline from
    // within that callback would wait for itself.
    WaitForThreadpoolTimerCallbacks(timer_, TRUE);
    CloseThreadpoolTimer(timer_);
}

void CALLBACK Deadline::OnTimeUp(PTP_CALLBACK_INSTANCE, void* source, PTP_TIMER) {
    static_cast<std::stop_source*>(source)->request_stop();
}

}  // namespace Pelora::WinRT
