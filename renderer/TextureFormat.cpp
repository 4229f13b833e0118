/*
 * Translates between the engine's texture codes and DXGI formats. Low codes go through an alias
 * step and a table, while codes from 23 up carry the DXGI value itself.
 */
#include "renderer/TextureFormat.h"

namespace Pelora {
namespace {

constexpr int32_t kFirstDxgiCode = 23;

// Some formats go by more than one code.
TextureFormat ResolveAlias(TextureFormat format) {
    // Codes 3 and 21 both end as Rgb10A2. A code without an alias passes through, so an unknown
    // one falls to the default of the caller's switch.
    switch (static_cast<int32_t>(format)) {
    case 3:
    case 21: return TextureFormat::Rgb10A2;
    case 5: return TextureFormat::Nv12;
    case 19: return TextureFormat::Bgrx8;
    case 20: return TextureFormat::Bgra8;
    default: return format;
    }
}

}  // namespace

DXGI_FORMAT ToDxgiFormat(TextureFormat format, bool srgb) {
    const auto code = static_cast<int32_t>(format);
    // Code 51 gives 28, DXGI_FORMAT_R8G8B8A8_UNORM. The srgb argument has no effect here, because
    // an offset code already names its exact format.
    if (code >= kFirstDxgiCode) return static_cast<DXGI_FORMAT>(code - kFirstDxgiCode);
    switch (ResolveAlias(format)) {
    case TextureFormat::Bgrx8: return srgb ? DXGI_FORMAT_B8G8R8X8_UNORM_SRGB : DXGI_FORMAT_B8G8R8X8_UNORM;
    case TextureFormat::Bgra8: return srgb ? DXGI_FORMAT_B8G8R8A8_UNORM_SRGB : DXGI_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Nv12: return DXGI_FORMAT_NV12;
    case TextureFormat::Bc1: return srgb ? DXGI_FORMAT_BC1_UNORM_SRGB : DXGI_FORMAT_BC1_UNORM;
    case TextureFormat::Bc3: return srgb ? DXGI_FORMAT_BC3_UNORM_SRGB : DXGI_FORMAT_BC3_UNORM;
    case TextureFormat::Bc3NeverSrgb: return DXGI_FORMAT_BC3_UNORM;
    case TextureFormat::Bc4: return DXGI_FORMAT_BC4_UNORM;
    case TextureFormat::Bc7: return srgb ? DXGI_FORMAT_BC7_UNORM_SRGB : DXGI_FORMAT_BC7_UNORM;
    case TextureFormat::Rgb10A2: return DXGI_FORMAT_R10G10B10A2_UNORM;
    case TextureFormat::A8: return DXGI_FORMAT_A8_UNORM;
    case TextureFormat::R16: return DXGI_FORMAT_R16_UNORM;
    case TextureFormat::R8G8: return DXGI_FORMAT_R8G8_UNORM;
    case TextureFormat::R16G16: return DXGI_FORMAT_R16G16_UNORM;
    case TextureFormat::Rgba8: return srgb ? DXGI_FORMAT_R8G8B8A8_UNORM_SRGB : DXGI_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8Integer: return DXGI_FORMAT_R8G8B8A8_UINT;
    default: return DXGI_FORMAT_UNKNOWN;
    }
}

TextureFormat FromDxgiFormat(DXGI_FORMAT format) {
    // Yields the offset form even where a named code exists: DXGI_FORMAT_B8G8R8A8_UNORM is 87 and
    // becomes 110, not Bgra8. ToDxgiFormat takes it back to 87.
    return static_cast<TextureFormat>(format + kFirstDxgiCode);
}

DXGI_FORMAT ResolveTypeless(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_TYPELESS: return DXGI_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_R10G10B10A2_TYPELESS: return DXGI_FORMAT_R10G10B10A2_UNORM;
    case DXGI_FORMAT_R16G16B16A16_TYPELESS: return DXGI_FORMAT_R16G16B16A16_UNORM;
    // Formats outside these three families come back unchanged, typeless or not.
    default: return format;
    }
}

bool IsBlockCompressed(TextureFormat format) {
    // Relies on the block formats staying next to each other in the enum, now 6 to 10.
    return format >= TextureFormat::Bc1 && format <= TextureFormat::Bc7;
}

}  // namespace Pelora
