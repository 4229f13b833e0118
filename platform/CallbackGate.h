#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace Pelora {

// Stands between the platform's threads and an object that may be closed or destroyed at any time.
// The callbacks share the gate, so it outlives that object. Any number of them may be inside at once.
class CallbackGate {
public:
    // Does nothing once the gate is closed.
    template <class Callback>
    void Run(Callback&& callback) {
        if (const Visit visit(*this); visit.isAdmitted) callback();
    }

    // Returns when no callback is inside any more. Hold no lock that one of them may need.
    void Close() noexcept {
        closing_.request_stop();
        std::unique_lock hold(mutex_);
        emptied_.wait(hold, [this] { return visitorCount_ == 0; });
    }

    // Tells a callback that blocks to give up.
    std::stop_token Closing() const { return closing_.get_token(); }

private:
    struct Visit {
        explicit Visit(CallbackGate& visited) : gate(visited) {
            std::lock_guard hold(gate.mutex_);
            ++gate.visitorCount_;
            isAdmitted = !gate.closing_.stop_requested();
        }

        ~Visit() {
            std::lock_guard hold(gate.mutex_);
            if (--gate.visitorCount_ == 0) gate.emptied_.notify_all();
        }

        CallbackGate& gate;
        bool isAdmitted;
    };

    std::stop_source closing_;
    std::mutex mutex_;
    std::condition_variable emptied_;
    int visitorCount_ = 0;
};

}  // namespace Pelora
