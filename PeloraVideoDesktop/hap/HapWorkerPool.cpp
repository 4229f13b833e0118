#include "PeloraVideoDesktop/hap/HapWorkerPool.h"

#include "PeloraVideoDesktop/hap/TSQueue.h"
#include "platform/Guard.h"
#include "platform/Immortal.h"
#include "platform/Thread.h"

#include <algorithm>
#include <bitset>
#include <thread>
#include <vector>

namespace Quen {
namespace {

constexpr int32_t kMostWorkers = 64;

// The workers that hold a job of one caller, by index.
using WorkerSet = std::bitset<kMostWorkers>;

// A null function tells the worker to end.
struct HapCallbackWithParams {
    HapWorkFunction work = nullptr;
    void* parameter = nullptr;
    uint32_t index = 0;
};

void HapWorkerThread(TSQueue<HapCallbackWithParams>& jobs, TSQueue<unsigned char>& completions) {
    for (HapCallbackWithParams job = jobs.Pop(); job.work; job = jobs.Pop()) {
        job.work(job.parameter, job.index);
        completions.Push(0);
    }
}

// One worker. It stays busy until the caller that gave it a job has taken the completion, so callers
// never see one another's.
struct HapWorkerQueues {
    ~HapWorkerQueues() {
        jobs.Push({});
        thread.join();
    }

    TSQueue<HapCallbackWithParams> jobs;
    TSQueue<unsigned char> completions;
    bool isIdle = true;
    Pelora::Thread thread{[this] { HapWorkerThread(jobs, completions); }};
};

class Pool {
public:
    void AddUser(int32_t workerCount) {
        std::lock_guard hold(lock_);
        if (userCount_++ > 0) return;
        Pelora::GuardQuietly([&] {
            while (std::ssize(workers_) < std::min(workerCount, kMostWorkers))
                workers_.push_back(std::make_unique<HapWorkerQueues>());
        });
    }

    // Workers never take the pool's lock, so they can be joined under it.
    void RemoveUser() {
        std::lock_guard hold(lock_);
        if (--userCount_ == 0) workers_ = decltype(workers_)();
    }

    // False, with nothing run, when there are no workers.
    bool Run(HapWorkFunction work, void* parameter, uint32_t count) {
        if (!BorrowWorkers()) return false;
        WorkerSet engaged;
        for (uint32_t index = 0; index < count; ++index) {
            while (!TryHandOut({work, parameter, index}, engaged)) std::this_thread::yield();
        }
        AwaitAll(engaged);
        RemoveUser();
        return true;
    }

private:
    // A caller counts as a user while it has jobs out: the list of workers then stays as it is,
    // whichever decoders come and go.
    bool BorrowWorkers() {
        std::lock_guard hold(lock_);
        if (workers_.empty()) return false;
        ++userCount_;
        return true;
    }

    bool TryHandOut(const HapCallbackWithParams& job, WorkerSet& engaged) {
        std::lock_guard hold(lock_);
        for (size_t index = 0; index < workers_.size(); ++index) {
            if (!engaged[index] || !workers_[index]->completions.TryPop()) continue;
            workers_[index]->isIdle = true;
            engaged[index] = false;
        }
        const auto idle = std::ranges::find_if(workers_, &HapWorkerQueues::isIdle);
        if (idle == workers_.end()) return false;
        engaged[idle - workers_.begin()] = true;
        (*idle)->isIdle = false;
        (*idle)->jobs.Push(job);
        return true;
    }

    void AwaitAll(const WorkerSet& engaged) {
        for (size_t index = 0; index < workers_.size(); ++index) {
            if (!engaged[index]) continue;
            workers_[index]->completions.Pop();
            std::lock_guard hold(lock_);
            workers_[index]->isIdle = true;
        }
    }

    std::mutex lock_;  // guards the list, the idle flags and the count; taken before a queue's own
    std::vector<std::unique_ptr<HapWorkerQueues>> workers_;
    int32_t userCount_ = 0;
};

Pelora::Immortal<Pool> pool;

}  // namespace

void HapWorkerPool::AddUser(int32_t workerCount) noexcept {
    pool->AddUser(workerCount);
}

void HapWorkerPool::RemoveUser() noexcept {
    pool->RemoveUser();
}

void HapDispatchChunks(HapWorkFunction work, void* parameter, uint32_t count) noexcept {
    if (count > 1 && pool->Run(work, parameter, count)) return;
    for (uint32_t index = 0; index < count; ++index) work(parameter, index);
}

}  // namespace Quen
