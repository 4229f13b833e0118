#pragma once

#include "tests/support/Files.h"
#include "tests/support/Image.h"

#include <d3d11.h>

namespace Pelora::Testing {

// One mip level of an uncompressed texture, as the GPU holds it.
struct Texels {
    // The stored values, with no conversion from sRGB. Ten bits are rounded to eight, a missing alpha
    // is opaque, and A8 is black with that alpha. Throws for other formats.
    Image ToImage() const;

    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    int width = 0;
    int height = 0;
    int mipCount = 0;  // of the whole texture
    size_t rowPitch = 0;
    Bytes bytes;
};

// Through the immediate context of the texture's own device.
Texels ReadTexels(ID3D11Texture2D* texture, int mipLevel = 0);

}  // namespace Pelora::Testing
