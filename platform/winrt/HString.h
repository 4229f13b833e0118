#pragma once

#include "platform/Com.h"

#include <winstring.h>

#include <string_view>
#include <utility>

namespace Pelora::WinRT {

// Owns a platform string: immutable and counted, so a copy shares the characters. Null is empty.
class HString {
public:
    HString() = default;
    explicit HString(std::wstring_view text) {
        ThrowIfFailed(WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &handle_));
    }
    HString(const HString& other) { ThrowIfFailed(other.CopyTo(&handle_)); }
    HString(HString&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    ~HString() { WindowsDeleteString(handle_); }

    HString& operator=(HString other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }

    // The characters are followed by a terminator.
    static std::wstring_view View(HSTRING handle) {
        UINT32 length = 0;
        const wchar_t* characters = WindowsGetStringRawBuffer(handle, &length);
        return {characters, length};
    }

    std::wstring_view View() const { return View(handle_); }
    bool IsEmpty() const { return View().empty(); }
    HSTRING Get() const { return handle_; }
    // For a call to fill an empty string.
    HSTRING* GetAddressOf() { return &handle_; }
    HRESULT CopyTo(HSTRING* out) const { return WindowsDuplicateString(handle_, out); }

private:
    HSTRING handle_ = nullptr;
};

}  // namespace Pelora::WinRT
