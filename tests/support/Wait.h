#pragma once

#include <chrono>
#include <thread>

namespace Pelora::Testing {

// Polls until the condition holds. The limit only turns a hang into a failure: no test may depend
// on how long something takes. A stand-in may also give it the limit of a wait that it stands in for.
template <class Condition>
[[nodiscard]] bool WaitUntil(Condition&& condition,
                             std::chrono::milliseconds limit = std::chrono::seconds(45)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Pelora::Testing
