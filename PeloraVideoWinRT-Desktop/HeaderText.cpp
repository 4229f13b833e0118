#include "PeloraVideoWinRT-Desktop/HeaderText.h"

#include <algorithm>

namespace Pelora::WinRT {

std::vector<HeaderLine> SplitHeaderLines(std::wstring_view text) {
    std::vector<HeaderLine> headers;
    while (!text.empty()) {
        const std::wstring_view line = text.substr(0, text.find_first_of(L"\r\n"));
        if (const size_t colon = line.find(L':'); colon != line.npos) {
            headers.push_back({line.substr(0, colon), line.substr(colon + 1)});
        }
        text.remove_prefix(std::min(line.size() + 1, text.size()));
    }
    return headers;
}

std::optional<int64_t> ParseContentLength(std::wstring_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(L" \t\r\n\v\f"), text.size()));
    if (text.starts_with(L'+')) text.remove_prefix(1);
    const std::wstring_view digits = text.substr(0, text.find_first_not_of(L"0123456789"));
    if (digits.empty()) return std::nullopt;

    int64_t length = 0;
    for (const wchar_t digit : digits) {
        const int value = digit - L'0';
        if (length > (INT64_MAX - value) / 10) return std::nullopt;
        length = length * 10 + value;
    }
    return length;
}

}  // namespace Pelora::WinRT
