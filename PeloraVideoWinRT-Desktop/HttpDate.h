#pragma once

// Reads the dates of HTTP headers, which come from servers and are not trusted.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Pelora::WinRT {

// The instant of an HTTP date, in seconds since 1970 (UTC), in any of the three forms that servers write:
//   "Sun, 06 Nov 1994 08:49:37 GMT"   the preferred form
//   "Sunday, 06-Nov-94 08:49:37 GMT"  an obsolete form with two digits of the year
//   "Sun Nov  6 08:49:37 1994"        the C library's form
// Two digits of the year name the year nearest to the current one, never more than 50 years ahead. The
// name of the day must be one, but is not held against the date. Nothing for any other text, and for a
// day that its month does not have.
std::optional<int64_t> ParseHttpDate(std::wstring_view text, int currentYear);

}  // namespace Pelora::WinRT
