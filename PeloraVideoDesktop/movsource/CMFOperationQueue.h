/*
 * Pairs a list of operations with work items: Enqueue adds one of each, and each item that runs
 * takes whatever operation is then at the front. List and dispatch share the owner's lock, so an
 * operation may itself enqueue or drop others only if that lock is recursive. References to the
 * queue are counted on the owner.
 */
#pragma once

#include "platform/Lock.h"
#include "platform/MediaFoundation.h"

#include <functional>
#include <list>

namespace Quen::MediaSources {

// Runs operations in order on Media Foundation's standard work queue. Each runs to its end under the
// owner's lock, so no two overlap. It is a member of its owner, whom a waiting work item keeps alive.
template <class Operation>
class CMFOperationQueue final : private IMFAsyncCallback {
public:
    CMFOperationQueue(IUnknown& owner, Pelora::CriticalSection& lock,
                      std::function<void(Operation&)> dispatch)
        : owner_(owner), lock_(lock), dispatch_(std::move(dispatch)) {}

    HRESULT Enqueue(Operation operation) {
        std::lock_guard hold(lock_);
        if (!Pelora::GuardQuietly([&] { operations_.push_back(std::move(operation)); })) return E_OUTOFMEMORY;
        const HRESULT result = MFPutWorkItem(MFASYNC_CALLBACK_QUEUE_STANDARD, this, nullptr);
        // The lock has been held since the push, so the last entry is still the one just added.
        if (FAILED(result)) operations_.pop_back();
        return result;
    }

    template <class Predicate>
    void DropIf(Predicate predicate) {
        std::lock_guard hold(lock_);
        // The work items stay behind. With A and B waiting and B dropped, the first item runs A
        // and the second finds the list empty.
        operations_.remove_if(predicate);
    }

private:
    void OnProcessQueue() {
        std::lock_guard hold(lock_);
        if (operations_.empty()) return;
        Operation operation = std::move(operations_.front());
        // Taken off before the dispatch, so that DropIf cannot destroy the running operation and
        // one that throws is not run again.
        operations_.pop_front();
        dispatch_(operation);
    }

    STDMETHODIMP QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        const bool isKnown = id == __uuidof(IUnknown) || id == __uuidof(IMFAsyncCallback);
        *out = isKnown ? static_cast<IMFAsyncCallback*>(this) : nullptr;
        if (isKnown) AddRef();
        return isKnown ? S_OK : E_NOINTERFACE;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }

    STDMETHODIMP Invoke(IMFAsyncResult*) override {
        return Pelora::GuardQuietly([&] { OnProcessQueue(); }) ? S_OK : E_FAIL;
    }

    IUnknown& owner_;
    Pelora::CriticalSection& lock_;
    std::function<void(Operation&)> dispatch_;
    std::list<Operation> operations_;
};

}  // namespace Quen::MediaSources
