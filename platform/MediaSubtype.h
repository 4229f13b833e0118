#pragma once

#include "platform/FourCc.h"
#include "platform/Win32.h"

namespace Pelora {

// The media subtype that Media Foundation and DirectShow derive from a FourCC or a wave format tag.
constexpr GUID MakeMediaSubtype(uint32_t code) {
    return {code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

}  // namespace Pelora
