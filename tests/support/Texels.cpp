/*
 * Copies a texture into memory that the CPU can read and turns its texels into eight-bit RGBA
 * pixels. ReadTexels keeps the raw bytes of one mip level together with their format and row
 * pitch, and ToImage interprets them later without touching the GPU.
 */
#include "tests/support/Texels.h"

#include "platform/Com.h"

#include <cstring>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

Pixel UnpackTenBits(const uint8_t* texel) {
    uint32_t packed = 0;
    std::memcpy(&packed, texel, sizeof(packed));
    const auto channel = [&](int shift) {
        // Adding 511 before the division rounds to the nearest value: 2 gives 0, 3 gives 1, 512
        // gives 128 and 1023 gives 255.
        return static_cast<uint8_t>(((packed >> shift & 1023) * 255 + 511) / 1023);
    };
    // The two alpha bits hold 0 to 3, and 85 spreads them over 0 to 255.
    return {channel(0), channel(10), channel(20), static_cast<uint8_t>((packed >> 30) * 85)};
}

Pixel Unpack(DXGI_FORMAT format, const uint8_t* row, int x) {
    // This format has one byte per texel, so it must be handled before the offset of four bytes
    // per texel is applied.
    if (format == DXGI_FORMAT_A8_UNORM) return {0, 0, 0, row[x]};
    const uint8_t* texel = row + x * 4;
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB: return {texel[0], texel[1], texel[2], texel[3]};
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: return {texel[2], texel[1], texel[0], texel[3]};
    case DXGI_FORMAT_B8G8R8X8_UNORM:
    case DXGI_FORMAT_B8G8R8X8_UNORM_SRGB: return {texel[2], texel[1], texel[0], 255};
    case DXGI_FORMAT_R10G10B10A2_UNORM: return UnpackTenBits(texel);
    default: throw std::runtime_error("cannot unpack DXGI format " + std::to_string(format));
    }
}

}  // namespace

Image Texels::ToImage() const {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        // Rows start at multiples of the pitch, which may exceed the width in bytes because of
        // padding.
        for (int x = 0; x < width; ++x) image.At(x, y) = Unpack(format, &bytes[y * rowPitch], x);
    }
    return image;
}

Texels ReadTexels(ID3D11Texture2D* texture, int mipLevel) {
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    texture->GetDevice(&device);
    device->GetImmediateContext(&context);

    D3D11_TEXTURE2D_DESC description;
    texture->GetDesc(&description);
    // CopyResource needs the same size, format and mip count on both sides, so the description is
    // reused. Only the usage and flags change, as a staging texture may have no bind flags.
    description.Usage = D3D11_USAGE_STAGING;
    description.BindFlags = description.MiscFlags = 0;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Texture2D> copy;
    ThrowIfFailed(device->CreateTexture2D(&description, nullptr, &copy));
    context->CopyResource(copy.Get(), texture);

    D3D11_MAPPED_SUBRESOURCE mapped;
    // Without a flag against waiting, Map blocks until the GPU has finished the copy. The mip
    // level serves as the subresource index, which is right for the first array slice.
    ThrowIfFailed(context->Map(copy.Get(), mipLevel, D3D11_MAP_READ, 0, &mapped));
    // Each level halves the size but never goes below 1: a 5 by 3 texture at level 2 is 1 by 1,
    // although 3 >> 2 is 0.
    Texels texels = {description.Format, std::max<int>(description.Width >> mipLevel, 1),
                     std::max<int>(description.Height >> mipLevel, 1),
                     static_cast<int>(description.MipLevels), mapped.RowPitch};
    const auto* bytes = static_cast<const uint8_t*>(mapped.pData);
    // The bytes are copied out here because the mapped pointer is no longer valid after Unmap.
    texels.bytes.assign(bytes, bytes + texels.rowPitch * texels.height);
    context->Unmap(copy.Get(), mipLevel);
    return texels;
}

}  // namespace Pelora::Testing
