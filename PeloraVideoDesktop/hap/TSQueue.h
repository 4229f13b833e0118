#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace Quen {

// Hands values from one thread to another. It has room for one, which is all that a worker is ever
// given or owes, so that passing a value never allocates and cannot fail.
template <class Value>
class TSQueue {
public:
    // The previous value must have been popped.
    void Push(Value value) {
        {
            std::lock_guard hold(mutex_);
            value_ = std::move(value);
        }
        filled_.notify_one();
    }

    Value Pop() {
        std::unique_lock hold(mutex_);
        filled_.wait(hold, [this] { return value_.has_value(); });
        return *std::exchange(value_, std::nullopt);
    }

    std::optional<Value> TryPop() {
        std::lock_guard hold(mutex_);
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable filled_;
    std::optional<Value> value_;
};

}  // namespace Quen
