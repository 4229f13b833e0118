#pragma once

#include "platform/Com.h"

namespace Pelora {

// Adds interfaces to a filter or a pin; they share its identity and its reference count.
template <class Base, class... Interfaces>
class WithInterfaces : public Base, public Interfaces... {
public:
    using Base::Base;

    STDMETHODIMP QueryInterface(REFIID id, void** out) override { return Base::QueryInterface(id, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return Base::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return Base::Release(); }

protected:
    void* FindInterface(REFIID id) override {
        void* found = nullptr;
        (void)((id == __uuidof(Interfaces) && (found = static_cast<Interfaces*>(this))) || ...);
        return found ? found : Base::FindInterface(id);
    }
};

}  // namespace Pelora
