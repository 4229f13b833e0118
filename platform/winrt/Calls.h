#pragma once

// Calls of the Windows Runtime as ordinary C++: results come back owned, and a failure is thrown as
// HResultError.

#include "platform/winrt/Foundation.h"
#include "platform/winrt/HString.h"

#include <optional>
#include <tuple>
#include <type_traits>

namespace Pelora::WinRT {

// The type that owns what a call hands out as Raw.
template <class Raw>
using Owned =
    std::conditional_t<std::is_same_v<Raw, HSTRING>, HString,
                       std::conditional_t<std::is_pointer_v<Raw>, ComPtr<std::remove_pointer_t<Raw>>, Raw>>;

namespace Detail {

template <class Value>
decltype(auto) Borrow(const Value& value) {
    if constexpr (requires { value.Get(); }) {
        return value.Get();
    } else {
        return (value);
    }
}

}  // namespace Detail

// The object, a raw pointer or a ComPtr, as that interface. Throws when it is null or lacks it.
template <class Interface, class Holder>
ComPtr<Interface> As(const Holder& holder) {
    auto* object = Detail::Borrow(holder);
    if (!object) throw HResultError{E_POINTER};
    if constexpr (std::is_convertible_v<decltype(object), Interface*>) {
        return static_cast<Interface*>(object);
    } else {
        ComPtr<Interface> result = QueryAs<Interface>(object);
        if (!result) throw HResultError{E_NOINTERFACE};
        return result;
    }
}

// Calls a method of any of the object's interfaces. A ComPtr or HString argument is lent to the call.
template <class Holder, class Interface, class... Parameters, class... Arguments>
void Call(const Holder& object, HRESULT (Interface::*method)(Parameters...), const Arguments&... arguments) {
    ThrowIfFailed((As<Interface>(object).Get()->*method)(Detail::Borrow(arguments)...));
}

// As Call, for a method whose last parameter is its result.
template <class Holder, class Interface, class... Parameters, class... Arguments>
auto Get(const Holder& object, HRESULT (Interface::*method)(Parameters...), const Arguments&... arguments) {
    using Raw = std::remove_pointer_t<std::tuple_element_t<sizeof...(Arguments), std::tuple<Parameters...>>>;
    Owned<Raw> result{};
    if constexpr (std::is_pointer_v<Raw>) {
        Call(object, method, arguments..., result.GetAddressOf());
    } else {
        Call(object, method, arguments..., &result);
    }
    return result;
}

template <class List>
UINT32 SizeOf(const ComPtr<List>& list) {
    return Get(list, &List::get_Size);
}

template <class List>
auto ElementAt(const ComPtr<List>& list, UINT32 index) {
    return Get(list, &List::GetAt, index);
}

// For a list of objects. Null when the index is out of range.
template <class List>
auto FindElement(const ComPtr<List>& list, int32_t index) {
    return index >= 0 && std::cmp_less(index, SizeOf(list)) ? ElementAt(list, index) : nullptr;
}

template <class Value>
std::optional<Value> Unbox(const ComPtr<IReference<Value>>& reference) {
    if (!reference) return std::nullopt;
    return Get(reference, &IReference<Value>::get_Value);
}

// Only IUnknown tells whether two interface pointers belong to one object. Null is no object.
inline bool IsSameObject(IUnknown* first, IUnknown* second) noexcept {
    return first && second && QueryAs<IUnknown>(first).Get() == QueryAs<IUnknown>(second).Get();
}

// Closes an object that can be closed. Nothing can be done about a failure, so none is reported.
inline void CloseQuietly(IUnknown* object) noexcept {
    if (const auto closable = QueryAs<IClosable>(object)) closable->Close();
}

}  // namespace Pelora::WinRT
