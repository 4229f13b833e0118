#include "PeloraVideoDesktop/hap/HapDecoder.h"

#include <cstdlib>
#include <vector>

// The input is one frame. It is decoded as a stream of one texture and of two, each time over two
// different fillings: any byte that the decoder left unwritten makes the results differ.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const Quen::HapFormat format : {Quen::HapFormat::Hap5, Quen::HapFormat::HapM}) {
        const Quen::HapDecoder decoder(0, format, 14, 10);
        std::vector<uint8_t> first(decoder.DecodedSize(), 0x55), second(decoder.DecodedSize(), 0xAA);
        if (!decoder.Decode(data, size, first.data(), first.size())) continue;
        if (!decoder.Decode(data, size, second.data(), second.size()) || first != second) std::abort();
    }
    return 0;
}
