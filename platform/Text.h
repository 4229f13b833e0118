#pragma once

#include <cstdint>
#include <string_view>

namespace Pelora {

// Writes the text and a terminator, cut to a capacity in characters. A null buffer or a capacity
// below 1 is left alone.
inline void CopyTruncated(std::wstring_view text, wchar_t* buffer, int32_t capacity) {
    if (!buffer || capacity < 1) return;
    buffer[text.copy(buffer, static_cast<size_t>(capacity) - 1)] = L'\0';
}

}  // namespace Pelora
