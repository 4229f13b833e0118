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

// Whether the stream sets that header itself, so that a game's header of that name must not go out.
// Names are compared without regard to case or surrounding blanks.
bool IsManagedHeaderName(std::wstring_view name);

// A decimal number after optional white space and a plus sign, up to the first other character.
// Nothing when there is no digit or the number reaches 2^63.
std::optional<int64_t> ParseContentLength(std::wstring_view text);

// "bytes FIRST-LAST/LENGTH". Nothing for any other form, a file of unknown length included, for a
// range that is empty or reaches past the end of the file, and for a length that reaches 2^63.
std::optional<ByteRange> ParseContentRange(std::wstring_view text);

// The length in "bytes */LENGTH", which a server gives with a range that starts past the end of the
// file. Nothing for any other form, and for a length that reaches 2^63.
std::optional<uint64_t> ParseUnsatisfiedRange(std::wstring_view text);

// Whether a Content-Encoding value leaves the bytes as they are: no coding, or only "identity".
bool IsIdentityCoding(std::wstring_view text);

// Whether an Accept-Ranges value names the byte unit; "none" names no unit.
bool OffersByteRanges(std::wstring_view text);

}  // namespace Pelora::WinRT
