#pragma once

#include "tests/standins/winrt/Support.h"
#include "tests/support/Image.h"

namespace Pelora::Testing::Runtime {

HRESULT CreateSurface(IDXGISurface* surface, IInspectable** wrapper);

// Scales that area of the picture to fill the surface. It does not flush the device.
HRESULT DrawToSurface(const Image& picture, const RECT& area, IDirect3DSurface* surface);

}  // namespace Pelora::Testing::Runtime
