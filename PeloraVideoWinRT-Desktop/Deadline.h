#pragma once

#include "platform/Win32.h"

#include <chrono>
#include <stop_token>

namespace Pelora::WinRT {

// A stop that is requested with another one, or when the time is up, whichever comes first. A
// thread-pool timer keeps the time, so that nothing waits for it; the destructor disarms the timer
// and waits until its callback, if it had begun, has ended.
class Deadline {
public:
    // Throws when the timer cannot be made.
    Deadline(const std::stop_token& outer, std::chrono::milliseconds limit);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    std::stop_token Token() const { return source_.get_token(); }

private:
    struct Forward {
        std::stop_source* source;
        void operator()() const { source->request_stop(); }
    };

    static void CALLBACK OnTimeUp(PTP_CALLBACK_INSTANCE, void* source, PTP_TIMER);

    std::stop_source source_;
    std::stop_callback<Forward> link_;
    PTP_TIMER timer_;
};

}  // namespace Pelora::WinRT
