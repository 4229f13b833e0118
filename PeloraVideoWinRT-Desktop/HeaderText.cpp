#include "PeloraVideoWinRT-Desktop/HeaderText.h"

#include <algorithm>

namespace Pelora::WinRT {
namespace {

constexpr std::wstring_view kBlanks = L" \t\r\n\v\f";

std::wstring_view TrimStart(std::wstring_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    return text;
}

std::wstring_view Trim(std::wstring_view text) {
    text = TrimStart(text);
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

bool IsByteUnit(std::wstring_view text) {
    return std::ranges::equal(text, std::wstring_view(L"bytes"),
                              [](wchar_t given, wchar_t expected) { return (given | 0x20) == expected; });
}

// Takes the digits at the start of the text; nothing when there are none or they pass the limit.
std::optional<uint64_t> TakeNumber(std::wstring_view& text, uint64_t limit) {
    const size_t count = std::min(text.find_first_not_of(L"0123456789"), text.size());
    if (count == 0) return std::nullopt;
    uint64_t number = 0;
    for (const wchar_t digit : text.substr(0, count)) {
        const unsigned value = digit - L'0';
        if (number > (limit - value) / 10) return std::nullopt;
        number = number * 10 + value;
    }
    text.remove_prefix(count);
    return number;
}

bool TakeCharacter(std::wstring_view& text, wchar_t character) {
    if (!text.starts_with(character)) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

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
    text = TrimStart(text);
    TakeCharacter(text, L'+');
    return TakeNumber(text, INT64_MAX);
}

std::optional<ByteRange> ParseContentRange(std::wstring_view text) {
    text = Trim(text);
    const size_t unitEnd = std::min(text.find_first_of(kBlanks), text.size());
    if (!IsByteUnit(text.substr(0, unitEnd))) return std::nullopt;
    text = TrimStart(text.substr(unitEnd));

    const auto first = TakeNumber(text, UINT64_MAX);
    if (!first || !TakeCharacter(text, L'-')) return std::nullopt;
    const auto last = TakeNumber(text, UINT64_MAX);
    if (!last || !TakeCharacter(text, L'/')) return std::nullopt;
    const auto length = TakeNumber(text, UINT64_MAX);
    if (!length || !text.empty() || *first > *last || *last >= *length) return std::nullopt;
    return ByteRange{*first, *last, *length};
}

bool OffersByteRanges(std::wstring_view text) {
    while (!text.empty()) {
        const size_t comma = std::min(text.find(L','), text.size());
        if (IsByteUnit(Trim(text.substr(0, comma)))) return true;
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return false;
}

}  // namespace Pelora::WinRT
