#pragma once

// The bases of the objects that are handed to the Windows Runtime.

#include "platform/winrt/Calls.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <mutex>

namespace Pelora::WinRT {

// A member that counts its owner among the live objects of this module: those whose code the
// platform may still call.
class LiveObject {
public:
    LiveObject() { ++count_; }
    ~LiveObject() { --count_; }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

    static int Count() { return count_; }

private:
    static inline std::atomic<int> count_ = 0;
};

// The IMarshal of an object that may be called on any thread, made when it is first asked for.
class FreeThreadedMarshaler {
public:
    // Adds no reference. Null when the platform could not make the marshaler.
    IMarshal* Find(IUnknown* owner) noexcept {
        std::lock_guard hold(mutex_);
        if (!inner_) CoCreateFreeThreadedMarshaler(owner, inner_.GetAddressOf());
        return QueryAs<IMarshal>(inner_).Get();  // the reference that ends here is one of the owner's
    }

private:
    std::mutex mutex_;
    ComPtr<IUnknown> inner_;
};

// The body of IInspectable::GetIids.
inline HRESULT CopyInterfaceIds(std::initializer_list<IID> ids, ULONG* count, IID** out) noexcept {
    if (!count || !out) return E_POINTER;
    *count = 0;
    *out = static_cast<IID*>(CoTaskMemAlloc(ids.size() * sizeof(IID)));
    if (!*out) return E_OUTOFMEMORY;
    std::ranges::copy(ids, *out);
    *count = static_cast<ULONG>(ids.size());
    return S_OK;
}

// The body of a getter: hands out a value, or a new reference to what a ComPtr or HString holds.
template <class Value, class Raw>
HRESULT Return(const Value& value, Raw* out) noexcept {
    if (!out) return E_POINTER;
    if constexpr (std::is_same_v<Raw, HSTRING>) {
        return value.CopyTo(out);
    } else if constexpr (std::is_pointer_v<Raw>) {
        *out = Detail::Borrow(value);
        if (*out) (*out)->AddRef();
    } else {
        *out = value;
    }
    return S_OK;
}

// An object that the platform calls directly from any thread, never through an apartment's message
// queue: a single-threaded caller may be blocked, waiting for that very call.
template <class... Interfaces>
class AgileObject : public ComObject<Interfaces...> {
protected:
    void* FindInterface(REFIID id) override {
        if (id == __uuidof(IAgileObject)) return this->AsUnknown();
        if (id == __uuidof(IMarshal)) return marshaler_.Find(this->AsUnknown());
        return ComObject<Interfaces...>::FindInterface(id);
    }

private:
    LiveObject live_;
    FreeThreadedMarshaler marshaler_;
};

// An agile object without a class name. The first interface must derive from IInspectable.
template <class... Interfaces>
class RuntimeObject : public AgileObject<Interfaces...> {
public:
    STDMETHODIMP GetIids(ULONG* count, IID** ids) override {
        return CopyInterfaceIds({__uuidof(Interfaces)...}, count, ids);
    }
    STDMETHODIMP GetRuntimeClassName(HSTRING* name) override { return Return(HString(), name); }
    STDMETHODIMP GetTrustLevel(TrustLevel* level) override { return Return(BaseTrust, level); }

protected:
    void* FindInterface(REFIID id) override {
        if (id == __uuidof(IInspectable)) return this->AsUnknown();
        return AgileObject<Interfaces...>::FindInterface(id);
    }
};

// As MakeCom, but a failure is thrown.
template <class Object, class... Arguments>
ComPtr<Object> Make(Arguments&&... arguments) {
    ComPtr<Object> object = MakeCom<Object>(std::forward<Arguments>(arguments)...);
    if (!object) throw HResultError{E_OUTOFMEMORY};
    return object;
}

}  // namespace Pelora::WinRT
