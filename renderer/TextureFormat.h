#pragma once

#include <dxgiformat.h>

#include <cstdint>

namespace Pelora {

// The engine's scripts see these values. A code of 23 or more is a DXGI format plus 23.
enum class TextureFormat : int32_t {
    None = 0,
    Bgrx8 = 1,
    Bgra8 = 2,
    Nv12 = 4,
    Bc1 = 6,
    Bc3 = 7,
    Bc3NeverSrgb = 8,
    Bc4 = 9,
    Bc7 = 10,
    Rgb10A2 = 11,
    A8 = 12,
    R16 = 13,
    R8G8 = 14,
    R16G16 = 15,
    Rgba8 = 18,
    Rgba8Integer = 22,
};

namespace TextureFlags {
inline constexpr uint8_t kSrgb = 0x01;
inline constexpr uint8_t kUnorderedAccess = 0x02;
inline constexpr uint8_t kMipChain = 0x04;  // only together with kRenderTarget
inline constexpr uint8_t kCpuWritable = 0x08;
inline constexpr uint8_t kRenderTarget = 0x10;
inline constexpr uint8_t kShared = 0x20;
inline constexpr uint8_t kCpuReadable = 0x40;
inline constexpr uint8_t kNoKeyedMutex = 0x80;
}  // namespace TextureFlags

// DXGI_FORMAT_UNKNOWN for a code that names no format.
DXGI_FORMAT ToDxgiFormat(TextureFormat format, bool srgb);
TextureFormat FromDxgiFormat(DXGI_FORMAT format);

// The engine's targets are often typeless; views of them need a type.
DXGI_FORMAT ResolveTypeless(DXGI_FORMAT format);

bool IsBlockCompressed(TextureFormat format);

}  // namespace Pelora
