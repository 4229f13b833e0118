/*
 * Walks the record once from front to back and returns at the first read that fails.
 */
#include "PeloraVideoDesktop/mp4demux/AvcConfiguration.h"

#include "platform/ByteReader.h"

namespace Quen::Mp4 {

AvcConfiguration::AvcConfiguration(std::span<const uint8_t> record) {
    Pelora::ByteReader reader(record);
    std::span<const uint8_t> header;
    if (!reader.Take(5, header)) return;
    profile = header[1];
    level = header[3];
    // The low two bits hold the size minus one, so 0xFF gives 4.
    nalLengthSize = (header[4] & 3) + 1;

    // The first count fills only five bits: 0xE1 means one set.
    for (const int countMask : {0x1F, 0xFF}) {
        uint8_t count = 0;
        if (!reader.ReadBigEndian(count)) return;
        for (count &= countMask; count > 0; --count) {
            uint16_t length = 0;
            std::span<const uint8_t> parameterSet;
            if (!reader.ReadBigEndian(length) || !reader.Take(length, parameterSet)) return;
            parameterSets.push_back(parameterSet);
        }
    }
}

}  // namespace Quen::Mp4
