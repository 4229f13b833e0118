#include "PeloraVideoWinRT-Desktop/HeaderText.h"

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
        const std::optional<ByteRange> range = ParseContentRange(line.value);
        const bool isWithinItsFile = !range || (range->first <= range->last && range->last < range->length);
        if (!isSound || !isWithinItsFile) std::abort();
        OffersByteRanges(line.value);
    }
    return 0;
}
