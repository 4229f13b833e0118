#pragma once

#include "platform/directshow/DirectShow.h"

namespace Pelora {

// A pool of sample buffers in ordinary memory. Taking a free buffer and giving one back neither
// allocate nor enter the kernel, which counts with streams of many small samples.
HRESULT CreateMemoryAllocator(ComPtr<IMemAllocator>& allocator) noexcept;

}  // namespace Pelora
