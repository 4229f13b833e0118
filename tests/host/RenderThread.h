#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <thread>

namespace Pelora::Testing {

// Runs what it is given in order, and what is left before it ends.
class RenderThread {
public:
    RenderThread() : thread_([this] { Run(); }) {}
    ~RenderThread();

    // The future carries what the work threw.
    std::future<void> Post(std::function<void()> work);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool isStopping_ = false;
    std::thread thread_;
};

}  // namespace Pelora::Testing
