#include "tests/standins/validation/Direct3D11Formats.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace Pelora::Testing::Direct3D11Formats {
namespace {

struct Group {
    DXGI_FORMAT typeless;
    uint32_t elementBytes;  // of a texel, or of a 4x4 block
    std::initializer_list<DXGI_FORMAT> members;
};

// The groups of the format enumeration, each under its typeless head.
constexpr Group kGroups[] = {
    {DXGI_FORMAT_R32G32B32A32_TYPELESS,
     16,
     {DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_UINT, DXGI_FORMAT_R32G32B32A32_SINT}},
    {DXGI_FORMAT_R32G32B32_TYPELESS,
     12,
     {DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32_UINT, DXGI_FORMAT_R32G32B32_SINT}},
    {DXGI_FORMAT_R16G16B16A16_TYPELESS,
     8,
     {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_UNORM, DXGI_FORMAT_R16G16B16A16_UINT,
      DXGI_FORMAT_R16G16B16A16_SNORM, DXGI_FORMAT_R16G16B16A16_SINT}},
    {DXGI_FORMAT_R32G32_TYPELESS,
     8,
     {DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32_UINT, DXGI_FORMAT_R32G32_SINT}},
    {DXGI_FORMAT_R32G8X24_TYPELESS,
     8,
     {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS,
      DXGI_FORMAT_X32_TYPELESS_G8X24_UINT}},
    {DXGI_FORMAT_R10G10B10A2_TYPELESS, 4, {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R10G10B10A2_UINT}},
    {DXGI_FORMAT_R8G8B8A8_TYPELESS,
     4,
     {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_UINT,
      DXGI_FORMAT_R8G8B8A8_SNORM, DXGI_FORMAT_R8G8B8A8_SINT}},
    {DXGI_FORMAT_R16G16_TYPELESS,
     4,
     {DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16_UNORM, DXGI_FORMAT_R16G16_UINT, DXGI_FORMAT_R16G16_SNORM,
      DXGI_FORMAT_R16G16_SINT}},
    {DXGI_FORMAT_R32_TYPELESS,
     4,
     {DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32_SINT}},
    {DXGI_FORMAT_R24G8_TYPELESS,
     4,
     {DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_R24_UNORM_X8_TYPELESS, DXGI_FORMAT_X24_TYPELESS_G8_UINT}},
    {DXGI_FORMAT_R8G8_TYPELESS,
     2,
     {DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8_UINT, DXGI_FORMAT_R8G8_SNORM, DXGI_FORMAT_R8G8_SINT}},
    {DXGI_FORMAT_R16_TYPELESS,
     2,
     {DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16_UINT,
      DXGI_FORMAT_R16_SNORM, DXGI_FORMAT_R16_SINT}},
    {DXGI_FORMAT_R8_TYPELESS,
     1,
     {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_UINT, DXGI_FORMAT_R8_SNORM, DXGI_FORMAT_R8_SINT}},
    {DXGI_FORMAT_BC1_TYPELESS, 8, {DXGI_FORMAT_BC1_UNORM, DXGI_FORMAT_BC1_UNORM_SRGB}},
    {DXGI_FORMAT_BC2_TYPELESS, 16, {DXGI_FORMAT_BC2_UNORM, DXGI_FORMAT_BC2_UNORM_SRGB}},
    {DXGI_FORMAT_BC3_TYPELESS, 16, {DXGI_FORMAT_BC3_UNORM, DXGI_FORMAT_BC3_UNORM_SRGB}},
    {DXGI_FORMAT_BC4_TYPELESS, 8, {DXGI_FORMAT_BC4_UNORM, DXGI_FORMAT_BC4_SNORM}},
    {DXGI_FORMAT_BC5_TYPELESS, 16, {DXGI_FORMAT_BC5_UNORM, DXGI_FORMAT_BC5_SNORM}},
    {DXGI_FORMAT_B8G8R8A8_TYPELESS, 4, {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB}},
    {DXGI_FORMAT_B8G8R8X8_TYPELESS, 4, {DXGI_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_B8G8R8X8_UNORM_SRGB}},
    {DXGI_FORMAT_BC6H_TYPELESS, 16, {DXGI_FORMAT_BC6H_UF16, DXGI_FORMAT_BC6H_SF16}},
    {DXGI_FORMAT_BC7_TYPELESS, 16, {DXGI_FORMAT_BC7_UNORM, DXGI_FORMAT_BC7_UNORM_SRGB}},
};

// The formats of one texel each that belong to no group.
constexpr std::pair<DXGI_FORMAT, uint32_t> kLoneFormatBytes[] = {
    {DXGI_FORMAT_R11G11B10_FLOAT, 4},
    {DXGI_FORMAT_R9G9B9E5_SHAREDEXP, 4},
    {DXGI_FORMAT_R10G10B10_XR_BIAS_A2_UNORM, 4},
    {DXGI_FORMAT_A8_UNORM, 1},
    {DXGI_FORMAT_B5G6R5_UNORM, 2},
    {DXGI_FORMAT_B5G5R5A1_UNORM, 2},
    {DXGI_FORMAT_B4G4R4A4_UNORM, 2},
    {DXGI_FORMAT_AYUV, 4},
    {DXGI_FORMAT_Y410, 4},
    {DXGI_FORMAT_Y416, 8},
};

bool IsAmong(DXGI_FORMAT format, std::initializer_list<DXGI_FORMAT> formats) {
    return std::ranges::find(formats, format) != formats.end();
}

// The views that a plane of a video texture takes.
struct PlaneViews {
    DXGI_FORMAT video;
    std::initializer_list<DXGI_FORMAT> views;
};

constexpr PlaneViews kPlaneViews[] = {
    {DXGI_FORMAT_NV12,
     {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_UINT, DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8_UINT}},
    {DXGI_FORMAT_P010,
     {DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16_UINT, DXGI_FORMAT_R16G16_UNORM, DXGI_FORMAT_R16G16_UINT,
      DXGI_FORMAT_R32_UINT}},
    {DXGI_FORMAT_P016,
     {DXGI_FORMAT_R16_UNORM, DXGI_FORMAT_R16_UINT, DXGI_FORMAT_R16G16_UNORM, DXGI_FORMAT_R16G16_UINT,
      DXGI_FORMAT_R32_UINT}},
    {DXGI_FORMAT_YUY2, {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UINT, DXGI_FORMAT_R8G8_B8G8_UNORM}},
};

// Pairs of equal size that a copy may reinterpret, in either direction.
constexpr std::pair<DXGI_FORMAT, DXGI_FORMAT> kReinterpretations[] = {
    {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R9G9B9E5_SHAREDEXP},
    {DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R9G9B9E5_SHAREDEXP},
    {DXGI_FORMAT_R16G16B16A16_UINT, DXGI_FORMAT_BC1_TYPELESS},
    {DXGI_FORMAT_R16G16B16A16_SINT, DXGI_FORMAT_BC1_TYPELESS},
    {DXGI_FORMAT_R32G32_UINT, DXGI_FORMAT_BC1_TYPELESS},
    {DXGI_FORMAT_R32G32_SINT, DXGI_FORMAT_BC1_TYPELESS},
    {DXGI_FORMAT_R16G16B16A16_UINT, DXGI_FORMAT_BC4_TYPELESS},
    {DXGI_FORMAT_R16G16B16A16_SINT, DXGI_FORMAT_BC4_TYPELESS},
    {DXGI_FORMAT_R32G32_UINT, DXGI_FORMAT_BC4_TYPELESS},
    {DXGI_FORMAT_R32G32_SINT, DXGI_FORMAT_BC4_TYPELESS},
    {DXGI_FORMAT_R32G32B32A32_UINT, DXGI_FORMAT_BC2_TYPELESS},
    {DXGI_FORMAT_R32G32B32A32_SINT, DXGI_FORMAT_BC2_TYPELESS},
    {DXGI_FORMAT_R32G32B32A32_UINT, DXGI_FORMAT_BC3_TYPELESS},
    {DXGI_FORMAT_R32G32B32A32_SINT, DXGI_FORMAT_BC3_TYPELESS},
    {DXGI_FORMAT_R32G32B32A32_UINT, DXGI_FORMAT_BC5_TYPELESS},
    {DXGI_FORMAT_R32G32B32A32_SINT, DXGI_FORMAT_BC5_TYPELESS},
};

bool IsReinterpretation(DXGI_FORMAT first, DXGI_FORMAT second) {
    return std::ranges::any_of(kReinterpretations, [&](const auto& pair) {
        const auto& [plain, packed] = pair;
        return (first == plain && FindGroup(second) == packed) ||
               (second == plain && FindGroup(first) == packed);
    });
}

}  // namespace

DXGI_FORMAT FindGroup(DXGI_FORMAT format) {
    for (const Group& group : kGroups) {
        if (format == group.typeless || IsAmong(format, group.members)) return group.typeless;
    }
    return format;
}

uint32_t CountElementBytes(DXGI_FORMAT format) {
    for (const Group& group : kGroups) {
        if (format == group.typeless || IsAmong(format, group.members)) return group.elementBytes;
    }
    const auto lone = std::ranges::find(kLoneFormatBytes, format, &std::pair<DXGI_FORMAT, uint32_t>::first);
    return lone == std::end(kLoneFormatBytes) ? 0 : lone->second;
}

bool IsTypeless(DXGI_FORMAT format) {
    return std::ranges::any_of(kGroups, [&](const Group& group) { return group.typeless == format; });
}

bool IsBlockCompressed(DXGI_FORMAT format) {
    return IsAmong(FindGroup(format),
                   {DXGI_FORMAT_BC1_TYPELESS, DXGI_FORMAT_BC2_TYPELESS, DXGI_FORMAT_BC3_TYPELESS,
                    DXGI_FORMAT_BC4_TYPELESS, DXGI_FORMAT_BC5_TYPELESS, DXGI_FORMAT_BC6H_TYPELESS,
                    DXGI_FORMAT_BC7_TYPELESS});
}

bool IsDepthStencil(DXGI_FORMAT format) {
    return IsAmong(format, {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_D32_FLOAT,
                            DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_D16_UNORM});
}

bool IsVideo(DXGI_FORMAT format) {
    return IsAmong(format, {DXGI_FORMAT_AYUV, DXGI_FORMAT_Y410, DXGI_FORMAT_Y416, DXGI_FORMAT_NV12,
                            DXGI_FORMAT_P010, DXGI_FORMAT_P016, DXGI_FORMAT_420_OPAQUE, DXGI_FORMAT_YUY2,
                            DXGI_FORMAT_Y210, DXGI_FORMAT_Y216, DXGI_FORMAT_NV11, DXGI_FORMAT_AI44,
                            DXGI_FORMAT_IA44, DXGI_FORMAT_P8, DXGI_FORMAT_A8P8});
}

bool CanView(DXGI_FORMAT resource, DXGI_FORMAT view) {
    for (const auto& [video, views] : kPlaneViews) {
        if (resource == video) return IsAmong(view, views);
    }
    if (IsTypeless(view)) return false;
    return IsTypeless(resource) ? FindGroup(view) == resource : view == resource;
}

bool CanCopy(DXGI_FORMAT destination, DXGI_FORMAT source) {
    return FindGroup(destination) == FindGroup(source) || IsReinterpretation(destination, source);
}

bool CanGenerateMips(DXGI_FORMAT format) {
    return IsAmong(format, {DXGI_FORMAT_R8G8B8A8_UNORM,
                            DXGI_FORMAT_R8G8B8A8_UNORM_SRGB,
                            DXGI_FORMAT_B5G6R5_UNORM,
                            DXGI_FORMAT_B8G8R8A8_UNORM,
                            DXGI_FORMAT_B8G8R8A8_UNORM_SRGB,
                            DXGI_FORMAT_B8G8R8X8_UNORM,
                            DXGI_FORMAT_B8G8R8X8_UNORM_SRGB,
                            DXGI_FORMAT_R16G16B16A16_FLOAT,
                            DXGI_FORMAT_R16G16B16A16_UNORM,
                            DXGI_FORMAT_R16G16_FLOAT,
                            DXGI_FORMAT_R16G16_UNORM,
                            DXGI_FORMAT_R32_FLOAT,
                            DXGI_FORMAT_R32G32B32A32_FLOAT,
                            DXGI_FORMAT_R16G16B16A16_SNORM,
                            DXGI_FORMAT_R32G32_FLOAT,
                            DXGI_FORMAT_R10G10B10A2_UNORM,
                            DXGI_FORMAT_R11G11B10_FLOAT,
                            DXGI_FORMAT_R8G8B8A8_SNORM,
                            DXGI_FORMAT_R16G16_SNORM,
                            DXGI_FORMAT_R8G8_UNORM,
                            DXGI_FORMAT_R8G8_SNORM,
                            DXGI_FORMAT_R16_FLOAT,
                            DXGI_FORMAT_R16_UNORM,
                            DXGI_FORMAT_R16_SNORM,
                            DXGI_FORMAT_R8_UNORM,
                            DXGI_FORMAT_R8_SNORM,
                            DXGI_FORMAT_A8_UNORM});
}

bool CanShare(DXGI_FORMAT format) {
    if (IsDepthStencil(format)) return false;
    const DXGI_FORMAT group = FindGroup(format);
    return IsAmong(group,
                   {DXGI_FORMAT_R32G32B32A32_TYPELESS, DXGI_FORMAT_R16G16B16A16_TYPELESS,
                    DXGI_FORMAT_R32G32_TYPELESS, DXGI_FORMAT_R10G10B10A2_TYPELESS,
                    DXGI_FORMAT_R8G8B8A8_TYPELESS, DXGI_FORMAT_R16G16_TYPELESS, DXGI_FORMAT_R32_TYPELESS,
                    DXGI_FORMAT_R8G8_TYPELESS, DXGI_FORMAT_R16_TYPELESS, DXGI_FORMAT_R8_TYPELESS,
                    DXGI_FORMAT_B8G8R8A8_TYPELESS, DXGI_FORMAT_B8G8R8X8_TYPELESS}) ||
           IsAmong(format, {DXGI_FORMAT_A8_UNORM, DXGI_FORMAT_AYUV, DXGI_FORMAT_YUY2, DXGI_FORMAT_NV12,
                            DXGI_FORMAT_NV11, DXGI_FORMAT_P010, DXGI_FORMAT_P016, DXGI_FORMAT_Y210,
                            DXGI_FORMAT_Y216, DXGI_FORMAT_Y410, DXGI_FORMAT_Y416});
}

}  // namespace Pelora::Testing::Direct3D11Formats
