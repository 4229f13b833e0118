#pragma once

#include "platform/ByteReader.h"

#include <optional>

namespace Pelora {

// What every box of a QuickTime or MP4 file starts with.
struct BoxHeader {
    static constexpr uint32_t kShortSize = 8;
    static constexpr uint32_t kLongSize = 16;

    uint32_t type = 0;
    uint32_t headerSize = kShortSize;
    // As the file declares it, header included and unchecked. Empty: the box runs to its parent's end.
    std::optional<uint64_t> boxSize;
};

// Empty when the bytes end inside the header.
inline std::optional<BoxHeader> ReadBoxHeader(std::span<const uint8_t> bytes) {
    constexpr uint32_t kLongSizeFollows = 1;
    ByteReader reader(bytes);
    BoxHeader header;
    uint32_t size = 0;
    if (!reader.ReadBigEndian(size) || !reader.ReadBigEndian(header.type)) return std::nullopt;
    if (size != 0) header.boxSize = size;
    if (size == kLongSizeFollows) {
        header.headerSize = BoxHeader::kLongSize;
        if (!reader.ReadBigEndian(*header.boxSize)) return std::nullopt;
    }
    return header;
}

}  // namespace Pelora
