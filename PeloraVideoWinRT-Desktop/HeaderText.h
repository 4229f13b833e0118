#pragma once

// Reads the text of HTTP headers, which comes from scripts and servers and is not trusted.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Pelora::WinRT {

struct HeaderLine {
    std::wstring_view name;
    std::wstring_view value;

    bool operator==(const HeaderLine&) const = default;
};

// The bytes that a partial answer holds, from first to last inclusive, of a file of that length.
struct ByteRange {
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t length = 0;

    bool operator==(const ByteRange&) const = default;
};

// Lines end at a carriage return or a line feed and are split at their first colon, untrimmed. A
// line without a colon is skipped. The results point into the text.
std::vector<HeaderLine> SplitHeaderLines(std::wstring_view text);

// A decimal number after optional white space and a plus sign, up to the first other character.
// Nothing when there is no digit or the number is too large.
std::optional<int64_t> ParseContentLength(std::wstring_view text);

// "bytes FIRST-LAST/LENGTH". Nothing for any other form, a file of unknown length included, and for a
// range that is empty or reaches past the end of the file.
std::optional<ByteRange> ParseContentRange(std::wstring_view text);

// Whether an Accept-Ranges value names the byte unit; "none" names no unit.
bool OffersByteRanges(std::wstring_view text);

}  // namespace Pelora::WinRT
