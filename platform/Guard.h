#pragma once

// The borders that no exception may cross: exports, threads and callbacks from the platform.
// COM methods use Guard of Com.h.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Pelora {

template <class Body>
std::invoke_result_t<Body> GuardOr(std::invoke_result_t<Body> fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

// False when the body threw.
template <class Body>
bool GuardQuietly(Body&& body) noexcept {
    return GuardOr(false, [&] {
        body();
        return true;
    });
}

// Null when memory runs out, in the allocation or in the constructor.
template <class Object, class... Arguments>
std::unique_ptr<Object> MakeUnique(Arguments&&... arguments) noexcept {
    return GuardOr(nullptr, [&] {
        return std::unique_ptr<Object>(new (std::nothrow) Object(std::forward<Arguments>(arguments)...));
    });
}

template <class Object, class... Arguments>
std::shared_ptr<Object> MakeShared(Arguments&&... arguments) noexcept {
    return GuardOr(nullptr, [&] { return std::make_shared<Object>(std::forward<Arguments>(arguments)...); });
}

}  // namespace Pelora
