#pragma once

#include "platform/Com.h"

#include <wtypes.h>

namespace Quen::Win8Hardware {

// How the MOV byte-stream handler, which serves the whole process, asks the player that is opening a
// file. Called on the source resolver's thread, possibly after that player has closed.
struct IMediaEnginePlayerOptions : IUnknown {
    virtual bool IsCustomMovParserEnabled() = 0;
};

// Where a player puts its options object, as VT_UNKNOWN, in the resolver's property store.
inline constexpr PROPERTYKEY kPlayerOptionsKey = {
    {0x45464784, 0xc678, 0x49dd, {0x85, 0xea, 0xc6, 0xba, 0x6a, 0x3b, 0x0b, 0x77}}, 0};

}  // namespace Quen::Win8Hardware

__CRT_UUID_DECL(Quen::Win8Hardware::IMediaEnginePlayerOptions, 0x45464784, 0xc678, 0x49dd, 0x85, 0xea, 0xc6,
                0xba, 0x6a, 0x3b, 0x0b, 0x77)
