#pragma once

#include <cstdint>

namespace Pelora {

// Four characters as a container file holds them: read as one big-endian number.
constexpr uint32_t BoxType(const char (&text)[5]) {
    uint32_t code = 0;
    for (int index = 0; index < 4; ++index) code = code << 8 | static_cast<uint8_t>(text[index]);
    return code;
}

// Four characters as Windows holds them in media subtypes and bitmap headers: little-endian.
constexpr uint32_t FourCc(const char (&text)[5]) {
    return __builtin_bswap32(BoxType(text));
}

constexpr uint32_t ConvertBoxTypeToFourCc(uint32_t boxType) {
    return __builtin_bswap32(boxType);
}

}  // namespace Pelora
