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

// Lines end at a carriage return or a line feed and are split at their first colon, untrimmed. A
// line without a colon is skipped. The results point into the text.
std::vector<HeaderLine> SplitHeaderLines(std::wstring_view text);

// A decimal number after optional white space and a plus sign, up to the first other character.
// Nothing when there is no digit or the number is too large.
std::optional<int64_t> ParseContentLength(std::wstring_view text);

}  // namespace Pelora::WinRT
