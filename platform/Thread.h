#pragma once

// Use Pelora::Thread where std::thread would stand. MinGW's runtime starts a std::thread with an
// allocation that it does not test, and so crashes when memory has run out.

#ifdef _WIN32

#include "platform/Guard.h"
#include "platform/Win32.h"

#include <functional>
#include <system_error>

namespace Pelora {

// As with std::thread, the owner joins or detaches it, and starting one may throw. An exception ends only
// the thread.
class Thread {
public:
    Thread() = default;

    explicit Thread(std::function<void()> body) {
        auto owned = std::make_unique<Body>(std::move(body));
        handle_.reset(CreateThread(nullptr, 0, Run, owned.get(), 0, nullptr));
        if (!handle_)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        owned.release();
    }

    bool joinable() const { return handle_ != nullptr; }
    bool IsCallingThread() const { return handle_ && GetThreadId(handle_.get()) == GetCurrentThreadId(); }

    void join() {
        WaitForSingleObject(handle_.get(), INFINITE);
        handle_.reset();
    }

    void detach() { handle_.reset(); }

private:
    using Body = std::function<void()>;

    static DWORD WINAPI Run(void* parameter) {
        const std::unique_ptr<Body> body(static_cast<Body*>(parameter));
        GuardQuietly(*body);
        return 0;
    }

    UniqueHandle handle_;
};

}  // namespace Pelora

#else

#include <thread>

namespace Pelora {

struct Thread : std::thread {
    using std::thread::thread;

    bool IsCallingThread() const { return get_id() == std::this_thread::get_id(); }
};

}  // namespace Pelora

#endif
