#pragma once

#include "platform/Guard.h"
#include "platform/Win32.h"

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <tuple>

namespace Microsoft::WRL {

// MinGW-w64 has none, so two pointers would compare as two truth values.
template <class First, class Second>
bool operator==(const ComPtr<First>& first, const ComPtr<Second>& second) {
    return first.Get() == second.Get();
}

}  // namespace Microsoft::WRL

// Beware: MinGW's move assignment copies, so the source keeps its reference (use Swap or Reset), and
// passing &pointer to a call releases what it held (use GetAddressOf to pass it on).
using Microsoft::WRL::ComPtr;

#define RETURN_IF_FAILED(call)                                                        \
    do {                                                                              \
        if (const HRESULT callResult = (call); FAILED(callResult)) return callResult; \
    } while (false)

namespace Pelora {

// For code that reports a failed step by throwing; Guard turns it back into the result.
struct HResultError {
    HRESULT result;
};

inline void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw HResultError{result};
}

// Wraps the body of every COM method that can throw.
template <class Body>
HRESULT Guard(Body&& body) noexcept {
    try {
        return body();
    } catch (const HResultError& error) {
        return error.result;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The base of every COM object: an interlocked count that starts at one, and QueryInterface for
// IUnknown and the listed interfaces.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID id, void** out) override {
        if (!out) return E_POINTER;
        *out = FindInterface(id);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }

    STDMETHODIMP_(ULONG) Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0) delete this;
        return remaining;
    }

    IUnknown* AsUnknown() { return static_cast<std::tuple_element_t<0, std::tuple<Interfaces...>>*>(this); }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

    // Adds no reference. Override it to answer for the bases of the listed interfaces too.
    virtual void* FindInterface(REFIID id) {
        if (id == __uuidof(IUnknown)) return AsUnknown();
        void* found = nullptr;
        (void)((id == __uuidof(Interfaces) && (found = static_cast<Interfaces*>(this))) || ...);
        return found;
    }

private:
    std::atomic<ULONG> references_ = 1;
};

// Null when memory runs out.
template <class Object, class... Arguments>
ComPtr<Object> MakeCom(Arguments&&... arguments) noexcept {
    ComPtr<Object> object;
    GuardQuietly(
        [&] { *object.GetAddressOf() = new (std::nothrow) Object(std::forward<Arguments>(arguments)...); });
    return object;
}

// Null when the object is null or lacks the interface.
template <class Interface, class Object>
ComPtr<Interface> QueryAs(Object* object) noexcept {
    ComPtr<Interface> result;
    if (object) object->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

template <class Interface, class Object>
ComPtr<Interface> QueryAs(const ComPtr<Object>& object) noexcept {
    return QueryAs<Interface>(object.Get());
}

// An object of a registered class; null when it cannot be made.
template <class Interface>
ComPtr<Interface> CreateInstance(REFCLSID classId, DWORD context = CLSCTX_INPROC_SERVER) noexcept {
    ComPtr<Interface> object;
    CoCreateInstance(classId, nullptr, context, __uuidof(Interface),
                     reinterpret_cast<void**>(object.GetAddressOf()));
    return object;
}

struct TaskMemoryFreer {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};

// Owns what a COM method allocated for its caller.
template <class Element>
using TaskMemory = std::unique_ptr<Element, TaskMemoryFreer>;

}  // namespace Pelora
