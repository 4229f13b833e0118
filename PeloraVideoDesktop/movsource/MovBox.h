#pragma once

// Walking boxes that are in memory. Whatever does not fit its box is thrown as MovError.

#include "PeloraVideoDesktop/movsource/MovResult.h"
#include "platform/BoxHeader.h"
#include "platform/FourCc.h"

namespace Quen::MediaSources {

using Pelora::BoxType;
using BoxBytes = std::span<const uint8_t>;

template <std::integral Integer = uint32_t>
Integer ReadField(BoxBytes bytes, size_t offset) {
    Pelora::ByteReader reader(bytes);
    Integer value = 0;
    Require(reader.Skip(offset) && reader.ReadBigEndian(value));
    return value;
}

inline uint8_t ReadVersion(BoxBytes payload) {
    return ReadField<uint8_t>(payload, 0);
}

enum class WalkEnd { Complete, BoxTooLong, BoxTooShort };

// Calls visit(type, payload) for each box up to the first whose size is impossible.
template <class Visitor>
WalkEnd WalkBoxes(BoxBytes bytes, Visitor&& visit) {
    while (bytes.size() >= Pelora::BoxHeader::kShortSize) {
        const std::optional<Pelora::BoxHeader> header = Pelora::ReadBoxHeader(bytes);
        if (!header || !header->boxSize || *header->boxSize < header->headerSize) return WalkEnd::BoxTooShort;
        if (*header->boxSize > bytes.size()) return WalkEnd::BoxTooLong;
        visit(header->type, bytes.first(*header->boxSize).subspan(header->headerSize));
        bytes = bytes.subspan(*header->boxSize);
    }
    return WalkEnd::Complete;
}

template <class Visitor>
void WalkChildren(BoxBytes payload, Visitor&& visit) {
    Require(WalkBoxes(payload, visit) == WalkEnd::Complete);
}

}  // namespace Quen::MediaSources
