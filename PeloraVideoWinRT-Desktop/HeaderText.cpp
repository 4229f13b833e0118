/*
 * Works on views into the header text. The number and range parsers chain small steps that take
 * pieces off the front of one view, so the order of the calls is the grammar, and a required step
 * that fails ends the parse with no result. Lists are walked element by element with a visitor
 * instead. Names, units and codings are compared in ASCII lower case.
 */
#include "PeloraVideoWinRT-Desktop/HeaderText.h"

#include <algorithm>

namespace Pelora::WinRT {
namespace {

constexpr std::wstring_view kBlanks = L" \t\r\n\v\f";

std::wstring_view TrimStart(std::wstring_view text) {
    // For an empty or all-blank text the search gives npos; clamped to the size, it leaves an
    // empty view.
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    return text;
}

std::wstring_view Trim(std::wstring_view text) {
    text = TrimStart(text);
    // If nothing is left after the first trim, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// Lengths at or above 2^63 are refused, so that none can be taken for the marker of an unknown one.
constexpr uint64_t kLargestLength = INT64_MAX;

// The names that the stream or the platform sets for each request, in lower case.
constexpr std::wstring_view kManagedHeaderNames[] = {L"range",
                                                     L"if-range",
                                                     L"if-match",
                                                     L"if-none-match",
                                                     L"if-modified-since",
                                                     L"if-unmodified-since",
                                                     L"host",
                                                     L"content-length",
                                                     L"transfer-encoding",
                                                     L"accept-encoding",
                                                     L"connection"};

wchar_t ToLowerAscii(wchar_t character) {
    return character >= L'A' && character <= L'Z' ? character - L'A' + L'a' : character;
}

// Only the first argument is lowered, so the second must already be in lower case.
bool EqualsIgnoringCase(std::wstring_view text, std::wstring_view lowerCase) {
    return std::ranges::equal(
        text, lowerCase, [](wchar_t given, wchar_t expected) { return ToLowerAscii(given) == expected; });
}

bool IsByteUnit(std::wstring_view text) {
    return EqualsIgnoringCase(text, L"bytes");
}

// Calls the visitor with each element of a comma-separated list, trimmed; stops when it returns true.
template <class Visitor>
bool AnyListElement(std::wstring_view text, Visitor&& visitor) {
    while (!text.empty()) {
        const size_t comma = std::min(text.find(L','), text.size());
        if (visitor(Trim(text.substr(0, comma)))) return true;
        // The clamp serves the last element, which has no comma after it. Empty elements between
        // commas are visited, but not one after a final comma.
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    return false;
}

// Takes the digits at the start of the text; nothing when there are none or they pass the limit.
std::optional<uint64_t> TakeNumber(std::wstring_view& text, uint64_t limit) {
    const size_t count = std::min(text.find_first_not_of(L"0123456789"), text.size());
    if (count == 0) return std::nullopt;
    uint64_t number = 0;
    for (const wchar_t digit : text.substr(0, count)) {
        const unsigned value = digit - L'0';
        // Tested before multiplying, so the number cannot overflow. With the limit
        // 9223372036854775807 and 922337203685477580 read so far, a 7 passes, while an 8 lowers
        // the bound to 922337203685477579 and is refused. The text is then left as it was.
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

// Takes the unit and the blanks after it from a Content-Range value, and the blanks at its end.
bool TakeByteUnit(std::wstring_view& text) {
    text = Trim(text);
    const size_t unitEnd = std::min(text.find_first_of(kBlanks), text.size());
    // The whole first word must be the unit: "bytes 0-1/2" leaves "0-1/2", but "bytes0-1/2" is
    // refused.
    if (!IsByteUnit(text.substr(0, unitEnd))) return false;
    text = TrimStart(text.substr(unitEnd));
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
        // Takes one line-end character at a time. In a CR LF pair the line feed then ends an empty
        // line, which has no colon and adds nothing.
        text.remove_prefix(std::min(line.size() + 1, text.size()));
    }
    return headers;
}

bool IsManagedHeaderName(std::wstring_view name) {
    return std::ranges::any_of(kManagedHeaderNames, [name = Trim(name)](std::wstring_view managed) {
        return EqualsIgnoringCase(name, managed);
    });
}

std::optional<int64_t> ParseContentLength(std::wstring_view text) {
    text = TrimStart(text);
    // The result is ignored because the sign is optional.
    TakeCharacter(text, L'+');
    return TakeNumber(text, kLargestLength);
}

std::optional<ByteRange> ParseContentRange(std::wstring_view text) {
    if (!TakeByteUnit(text)) return std::nullopt;
    const auto first = TakeNumber(text, kLargestLength);
    if (!first || !TakeCharacter(text, L'-')) return std::nullopt;
    const auto last = TakeNumber(text, kLargestLength);
    if (!last || !TakeCharacter(text, L'/')) return std::nullopt;
    const auto length = TakeNumber(text, kLargestLength);
    // Positions count from 0, so "bytes 0-199/200" is a whole file and "bytes 0-200/200" is
    // refused. As last stays below length, a caller can add 1 to it without overflow.
    if (!length || !text.empty() || *first > *last || *last >= *length) return std::nullopt;
    return ByteRange{*first, *last, *length};
}

std::optional<uint64_t> ParseUnsatisfiedRange(std::wstring_view text) {
    if (!TakeByteUnit(text) || !TakeCharacter(text, L'*') || !TakeCharacter(text, L'/')) return std::nullopt;
    const auto length = TakeNumber(text, kLargestLength);
    if (!length || !text.empty()) return std::nullopt;
    return length;
}

bool OffersByteRanges(std::wstring_view text) {
    return AnyListElement(text, IsByteUnit);
}

bool IsIdentityCoding(std::wstring_view text) {
    // Searches for one coding that changes the bytes: "identity, gzip" stops at gzip and gives
    // false. An empty value has no such element and gives true.
    return !AnyListElement(text, [](std::wstring_view coding) {
        return !coding.empty() && !EqualsIgnoringCase(coding, L"identity");
    });
}

}  // namespace Pelora::WinRT
