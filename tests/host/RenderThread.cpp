/*
 * Runs posted work on one thread of its own; the destructor's last task sets isStopping_ on that
 * thread, so the flag needs no lock and earlier work finishes first.
 */
#include "tests/host/RenderThread.h"

namespace Pelora::Testing {

RenderThread::~RenderThread() {
    Post([this] { isStopping_ = true; });
    thread_.join();
}

std::future<void> RenderThread::Post(std::function<void()> work) {
    std::lock_guard hold(mutex_);
    wake_.notify_one();
    return queue_.emplace_back(std::move(work)).get_future();
}

void RenderThread::Run() {
    while (!isStopping_) {
        std::unique_lock hold(mutex_);
        wake_.wait(hold, [this] { return !queue_.empty(); });
        auto task = std::move(queue_.front());
        queue_.pop_front();
        hold.unlock();
        task();
    }
}

}  // namespace Pelora::Testing
