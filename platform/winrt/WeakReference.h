#pragma once

#include "platform/winrt/RuntimeObject.h"

namespace Pelora::WinRT {

// The weak reference to an object. It keeps that object's reference count, which starts at one,
// because the count must still be readable after the object is gone.
class WeakReference final : public AgileObject<IWeakReference> {
public:
    explicit WeakReference(IInspectable* target) : target_(target) {}

    ULONG AddTargetReference() { return ++targetReferences_; }
    ULONG ReleaseTargetReference() { return --targetReferences_; }

    // Succeeds with null once the object is gone.
    STDMETHODIMP Resolve(REFIID id, IInspectable** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        ULONG count = targetReferences_;
        do {
            if (count == 0) return S_OK;
        } while (!targetReferences_.compare_exchange_weak(count, count + 1));
        const HRESULT result = target_->QueryInterface(id, reinterpret_cast<void**>(object));
        target_->Release();
        return result;
    }

private:
    IInspectable* const target_;
    std::atomic<ULONG> targetReferences_ = 1;
};

}  // namespace Pelora::WinRT
