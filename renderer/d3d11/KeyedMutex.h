#pragma once

#include "platform/Com.h"

#include <dxgi.h>

#include <condition_variable>
#include <mutex>

namespace Pelora::Direct3D11 {

// A shared texture's keyed mutex on one device. The device may acquire it only once at a time, so
// the hold is the holder's: the holder may acquire it again, nested, and anybody else waits until
// the holder has released it as often as it acquired it.
class KeyedMutex {
public:
    KeyedMutex() = default;
    // Left acquired, the mutex would be lost to the other device.
    ~KeyedMutex();
    KeyedMutex(const KeyedMutex&) = delete;
    KeyedMutex& operator=(const KeyedMutex&) = delete;

    // Before the texture is published to other threads.
    void Attach(ComPtr<IDXGIKeyedMutex> mutex) { mutex_ = std::move(mutex); }
    bool IsPresent() const { return mutex_ != nullptr; }

    // Waits without limit. False without a mutex and when acquiring fails, the mutex being abandoned
    // or the wait running out: nothing is held then, and the texture must not be touched.
    bool Acquire(const void* holder, uint64_t key);
    // Does nothing unless the holder holds it.
    void Release(const void* holder, uint64_t key);

    // Held by the calling thread for the back end's own work on a texture.
    class Scope {
    public:
        explicit Scope(KeyedMutex& mutex);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // The texture may be touched: its mutex is held, or it has none.
        bool IsGuarded() const { return isHeld_ || !mutex_.IsPresent(); }

    private:
        KeyedMutex& mutex_;
        const bool isHeld_;
    };

private:
    ComPtr<IDXGIKeyedMutex> mutex_;
    std::mutex lock_;  // guards the members below; nobody waits for the other device while it is held
    std::condition_variable released_;
    const void* holder_ = nullptr;  // also while it waits for the other device
    int depth_ = 0;
};

}  // namespace Pelora::Direct3D11
