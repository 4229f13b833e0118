#pragma once

// Waiting for an asynchronous operation: with Wait on a thread that may block, or with co_await in a
// function that returns Async. Both give the operation's result and throw its failure.

#include "platform/winrt/AsyncOperation.h"
#include "platform/winrt/Delegate.h"

#include <condition_variable>
#include <coroutine>

namespace Pelora::WinRT {

// Asks an operation, if there is one, to end early.
inline void CancelQuietly(IUnknown* operation) noexcept {
    if (const auto info = QueryAs<IAsyncInfo>(operation)) info->Cancel();
}

namespace Detail {

// Passes a stop request on to an operation, for as long as it lives.
class CancelLink {
public:
    CancelLink(const std::stop_token& stop, IUnknown* operation) : callback_(stop, Cancel{operation}) {}

private:
    struct Cancel {
        IUnknown* operation;

        // This may complete the operation at once and so end the link: no member is used afterwards.
        void operator()() const { CancelQuietly(operation); }
    };

    std::stop_callback<Cancel> callback_;
};

template <class Operation, class Function>
void WhenCompleted(const ComPtr<Operation>& operation, Function function) {
    using Handler = AsyncTraits<Operation>::Handler;
    Call(operation, &Operation::put_Completed,
         MakeDelegate<Handler>([function](Operation*, AsyncStatus) { function(); }));
}

template <class Operation>
auto TakeResult(const ComPtr<Operation>& operation, const std::stop_token& stop) {
    if (stop.stop_requested()) throw HResultError{kCancelled};
    if constexpr (std::is_same_v<Operation, IAsyncAction>) {
        Call(operation, &Operation::GetResults);
    } else {
        return Get(operation, &Operation::GetResults);
    }
}

template <class Operation>
class Awaiter {
public:
    Awaiter(ComPtr<Operation> operation, std::stop_token stop)
        : operation_(std::move(operation)), stop_(std::move(stop)), link_(stop_, operation_.Get()) {}

    bool await_ready() const { return false; }

    // The handler may run at any moment, even inside this call. Whichever of the two finishes second
    // goes on with the coroutine.
    bool await_suspend(std::coroutine_handle<> coroutine) {
        WhenCompleted(operation_, [this, coroutine] {
            if (hasOneArrived_.exchange(true)) coroutine.resume();
        });
        return !hasOneArrived_.exchange(true);
    }

    auto await_resume() const { return TakeResult(operation_, stop_); }

private:
    ComPtr<Operation> operation_;
    std::stop_token stop_;
    CancelLink link_;
    std::atomic<bool> hasOneArrived_ = false;
};

template <class Operation>
struct PromiseResult {
    void return_value(AsyncTraits<Operation>::Result value) { result = std::move(value); }

    AsyncTraits<Operation>::Result result{};
};

template <>
struct PromiseResult<IAsyncAction> {
    void return_void() {}

    std::monostate result;
};

}  // namespace Detail

// A stop request cancels the operation, and the wait then throws kCancelled.
template <class Operation>
auto Wait(const ComPtr<Operation>& operation, const std::stop_token& stop = {}) {
    struct Signal {
        std::mutex mutex;
        std::condition_variable changed;
        bool isSet = false;
    };
    const auto signal = std::make_shared<Signal>();
    Detail::WhenCompleted(operation, [signal] {
        std::lock_guard hold(signal->mutex);
        signal->isSet = true;
        signal->changed.notify_one();
    });
    const Detail::CancelLink link(stop, operation.Get());
    std::unique_lock hold(signal->mutex);
    signal->changed.wait(hold, [&] { return signal->isSet; });
    hold.unlock();
    return Detail::TakeResult(operation, stop);
}

// The return type of a coroutine that the platform sees as an Operation. It starts at once, goes on
// on whichever thread completes what it awaits, and runs to its end even if nobody keeps the result.
// Cancelling it cancels what it awaits and throws kCancelled there. Pass its parameters by value.
template <class Operation>
struct Async : ComPtr<Operation> {
    class promise_type : public Detail::PromiseResult<Operation> {
    public:
        Async get_return_object() { return {As<Operation>(operation_)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }

        void unhandled_exception() noexcept {
            error_ = Guard([]() -> HRESULT { throw; });
        }

        // By now the coroutine's locals are gone, so whoever waits finds them released.
        std::suspend_never final_suspend() noexcept {
            FAILED(error_) ? operation_->Fail(error_) : operation_->Succeed(std::move(this->result));
            return {};
        }

        template <class Awaited>
        Detail::Awaiter<Awaited> await_transform(const ComPtr<Awaited>& awaited) {
            return {awaited, operation_->Cancellation()};
        }

    private:
        ComPtr<AsyncOperation<Operation>> operation_ = Make<AsyncOperation<Operation>>();
        HRESULT error_ = S_OK;
    };
};

}  // namespace Pelora::WinRT
