#include "PeloraVideoDesktop/hap/NotchFrame.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The input is one sample. It is decompressed over two different fillings, so that a byte which would be
// uploaded without having been written makes the results differ.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Quen::VideoTransforms;
    const size_t frameBytes = ComputeNotchFrameBytes(20, 16);
    std::vector<uint8_t> first(frameBytes, 0x55), second(frameBytes, 0xAA);
    const std::optional<NotchFrameHeader> header = DecompressNotchFrame({data, size}, first);
    if (!header) return 0;
    DecompressNotchFrame({data, size}, second);
    if (header->byteCount > frameBytes ||
        !std::equal(first.data(), first.data() + header->byteCount, second.data()))
        std::abort();
    return 0;
}
