/*
 * Admits one holder at a time inside this process, then takes the shared keyed mutex once on its
 * behalf, so nested acquisitions only move a counter.
 */
#include "renderer/d3d11/KeyedMutex.h"

#include "renderer/Renderer.h"

namespace Pelora::Direct3D11 {

KeyedMutex::~KeyedMutex() {
    if (depth_ > 0) mutex_->ReleaseSync(0);
}

bool KeyedMutex::Acquire(const void* holder, uint64_t key) {
    if (!mutex_) return false;
    std::unique_lock hold(lock_);
    if (holder_ == holder && depth_ > 0) {
        ++depth_;
        return true;
    }
    released_.wait(hold, [&] { return holder_ == nullptr; });
    holder_ = holder;
    // holder_ is already claimed, so lock_ can be dropped for the endless wait without letting
    // another caller reach AcquireSync.
    hold.unlock();
    // WAIT_ABANDONED and WAIT_TIMEOUT pass SUCCEEDED, but acquire nothing.
    const bool isAcquired = mutex_->AcquireSync(key, INFINITE) == S_OK;
    hold.lock();
    if (isAcquired) {
        depth_ = 1;
        return true;
    }
    holder_ = nullptr;
    released_.notify_all();
    return false;
}

void KeyedMutex::Release(const void* holder, uint64_t key) {
    std::lock_guard hold(lock_);
    // Only the release that brings the depth to zero goes on: from 2 it drops to 1 and returns.
    if (holder_ != holder || depth_ == 0 || --depth_ > 0) return;
    mutex_->ReleaseSync(key);
    holder_ = nullptr;
    released_.notify_all();
}

KeyedMutex::Scope::Scope(KeyedMutex& mutex) : mutex_(mutex), isHeld_(mutex.Acquire(GetThreadHolder(), 0)) {}

KeyedMutex::Scope::~Scope() {
    if (isHeld_) mutex_.Release(GetThreadHolder(), 0);
}

}  // namespace Pelora::Direct3D11
