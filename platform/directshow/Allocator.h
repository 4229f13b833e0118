#pragma once

#include "platform/directshow/DirectShow.h"

namespace Pelora {

// The platform's pool of sample buffers in ordinary memory.
inline HRESULT CreateMemoryAllocator(ComPtr<IMemAllocator>& allocator) {
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IMemAllocator),
                            reinterpret_cast<void**>(allocator.ReleaseAndGetAddressOf()));
}

}  // namespace Pelora
