/*
 * Implements the asynchronous interfaces of the Windows Runtime for operations that the program
 * produces itself. The producer ends the object with Succeed or Fail; the consumer sets a
 * completion handler, before or after that, and then fetches the result. The mutex settles the
 * race between ending and setting, so the handler runs at most once, and outside the lock. Cancel
 * merely requests a stop: the operation stays Started until its producer ends it.
 */
#pragma once

#include "platform/winrt/RuntimeObject.h"

#include <stop_token>
#include <variant>

namespace Pelora::WinRT {

// A failure code, so End does not take it for success but turns it into the status Canceled; other
// failures become Error.
inline constexpr HRESULT kCancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);

// What sets the three shapes of asynchronous interface apart.
template <class Operation>
struct AsyncTraits;

// An action has no value; the empty monostate lets Succeed and End treat it like the other shapes.
template <>
struct AsyncTraits<IAsyncAction> {
    using Handler = IAsyncActionCompletedHandler;
    using Result = std::monostate;
};

template <class Raw>
struct AsyncTraits<IAsyncOperation<Raw>> {
    using Handler = IAsyncOperation<Raw>::CompletedHandler;
    using Result = Owned<Raw>;
};

template <class Raw, class Progress>
struct AsyncTraits<IAsyncOperationWithProgress<Raw, Progress>> {
    using Handler = IAsyncOperationWithProgress<Raw, Progress>::CompletedHandler;
    using Result = Owned<Raw>;
};

// The state of an asynchronous operation, which its producer ends with Succeed or Fail. Only the
// first ending counts.
template <class Operation>
class AsyncState : public RuntimeObject<Operation, IAsyncInfo> {
public:
    using Handler = AsyncTraits<Operation>::Handler;
    using Result = AsyncTraits<Operation>::Result;

    void Succeed(Result result) noexcept { End(S_OK, std::move(result)); }
    // Needs a failure code: End judges by SUCCEEDED, so S_OK would complete the operation with an
    // empty result.
    void Fail(HRESULT error) noexcept { End(error, {}); }

    // Requested by Cancel. The producer answers with Fail(kCancelled), unless it is done already.
    std::stop_token Cancellation() const { return cancellation_.get_token(); }

    STDMETHODIMP put_Completed(Handler* handler) override {
        if (!handler) return E_POINTER;
        std::unique_lock hold(mutex_);
        // A separate flag, because End empties handler_: a second handler is refused even after
        // the first has run.
        if (std::exchange(wasHandlerSet_, true)) return E_ILLEGAL_DELEGATE_ASSIGNMENT;
        if (status_ == Started) {
            handler_ = handler;
        } else {
            // The operation has already ended, so the handler runs right here on the caller's
            // thread. The lock goes first, as the handler may call get_Completed, which takes the
            // same mutex.
            hold.unlock();
            handler->Invoke(this, status_);
        }
        return S_OK;
    }

    STDMETHODIMP get_Completed(Handler** handler) override {
        std::lock_guard hold(mutex_);
        return Return(handler_, handler);
    }

    STDMETHODIMP get_Id(UINT32* id) override { return Return(1u, id); }
    STDMETHODIMP get_Status(AsyncStatus* status) override { return Return(status_.load(), status); }
    STDMETHODIMP get_ErrorCode(HRESULT* error) override {
        return Return(status_ == Started ? S_OK : error_, error);
    }

    STDMETHODIMP Cancel() override {
        // Stop callbacks run inside this call, so the operation may have ended by the time it
        // returns.
        cancellation_.request_stop();
        return S_OK;
    }

    STDMETHODIMP Close() override { return status_ == Started ? E_ILLEGAL_STATE_CHANGE : S_OK; }

protected:
    // Asking before the end is an error of its own; afterwards this is S_OK or the producer's
    // failure, kCancelled included.
    HRESULT Outcome() const { return status_ == Started ? E_ILLEGAL_METHOD_CALL : error_; }

    template <class Raw>
    HRESULT CopyResult(Raw* out) const {
        // Cleared first, so the caller finds an empty value when the outcome is a failure.
        if (out) *out = {};
        RETURN_IF_FAILED(Outcome());
        return Return(result_, out);
    }

private:
    void End(HRESULT error, Result result) noexcept {
        std::unique_lock hold(mutex_);
        if (status_ != Started) return;
        error_ = error;
        result_ = std::move(result);
        // Stored after the error and the result, because Outcome and CopyResult read those without
        // the lock once the status has left Started.
        status_ = SUCCEEDED(error) ? Completed : error == kCancelled ? Canceled : Error;
        // Moved out so that the reference goes after the call; a handler that holds this operation
        // would otherwise form a cycle with it.
        const ComPtr<Handler> handler = std::move(handler_);
        hold.unlock();
        if (handler) handler->Invoke(this, status_);
    }

    std::stop_source cancellation_;
    std::mutex mutex_;
    ComPtr<Handler> handler_;
    bool wasHandlerSet_ = false;
    // The two below never change once the status has left Started.
    std::atomic<AsyncStatus> status_ = Started;
    HRESULT error_ = S_OK;
    Result result_{};
};

template <class Operation>
class AsyncOperation;

template <>
class AsyncOperation<IAsyncAction> final : public AsyncState<IAsyncAction> {
public:
    STDMETHODIMP GetResults() override { return Outcome(); }
};

template <class Raw>
class AsyncOperation<IAsyncOperation<Raw>> final : public AsyncState<IAsyncOperation<Raw>> {
public:
    // The base class depends on Raw, so the inherited method is found only through this.
    STDMETHODIMP GetResults(Raw* result) override { return this->CopyResult(result); }
};

// Takes a progress handler, as callers expect, but has no progress to report.
template <class Raw, class Progress>
class AsyncOperation<IAsyncOperationWithProgress<Raw, Progress>> final
    : public AsyncState<IAsyncOperationWithProgress<Raw, Progress>> {
public:
    using ProgressHandler = IAsyncOperationWithProgress<Raw, Progress>::ProgressHandler;

    // The handler is not kept, so get_Progress answers with an empty pointer even after one was
    // set.
    STDMETHODIMP put_Progress(ProgressHandler*) override { return S_OK; }
    STDMETHODIMP get_Progress(ProgressHandler** handler) override {
        return Return(ComPtr<ProgressHandler>(), handler);
    }
    STDMETHODIMP GetResults(Raw* result) override { return this->CopyResult(result); }
};

}  // namespace Pelora::WinRT
