#include "PeloraVideoWinRT-Desktop/HeaderText.h"
#include "PeloraVideoWinRT-Desktop/HttpDate.h"

#include <cstdlib>

using namespace Pelora::WinRT;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No terminator, so that a read past the end is seen.
    const std::vector<wchar_t> text(data, data + size);
    for (const HeaderLine& line : SplitHeaderLines({text.data(), text.size()})) {
        // A line break that got through would let one header smuggle in another.
        const bool isSound = line.name.find_first_of(L"\r\n:") == line.name.npos &&
                             line.value.find_first_of(L"\r\n") == line.value.npos &&
                             ParseContentLength(line.value).value_or(0) >= 0;
        // No length may reach the marker of an unknown one.
        const std::optional<ByteRange> range = ParseContentRange(line.value);
        const bool isWithinItsFile = !range || (range->first <= range->last && range->last < range->length &&
                                                range->length <= INT64_MAX);
        const bool isKnownLength = ParseUnsatisfiedRange(line.value).value_or(0) <= INT64_MAX;
        // Every date falls within the years that four digits can write.
        const int64_t instant = ParseHttpDate(line.value, 2026).value_or(0);
        const bool isInTheCalendar = instant >= -62'167'219'200 && instant <= 253'402'300'800;
        if (!isSound || !isWithinItsFile || !isKnownLength || !isInTheCalendar) std::abort();
        OffersByteRanges(line.value);
        IsIdentityCoding(line.value);
        IsManagedHeaderName(line.name);
    }
    return 0;
}
