#pragma once

#include "renderer/ReadBackRing.h"
#include "renderer/d3d12/CommandContext.h"
#include "renderer/d3d12/NativeObjects.h"
#include "renderer/d3d12/PipelineCache.h"

#include <mutex>

namespace Pelora::Direct3D12 {

struct TextureInstance final : GpuResourceInstance {
    IUnknown* GetNativeObject() const override { return resource.Get(); }
    D3D12_CPU_DESCRIPTOR_HANDLE TargetView() const {
        return targetHeap->GetCPUDescriptorHandleForHeapStart();
    }

    ComPtr<ID3D12Resource> resource;
    DXGI_FORMAT viewFormat = DXGI_FORMAT_UNKNOWN;
    UINT mipCount = 1;
    Footprint footprint;
    ComPtr<ID3D12DescriptorHeap> targetHeap;  // null unless it can be drawn into
    UploadMemory upload;
    ReadBackRing<ComPtr<ID3D12Resource>> readBackRing;
};

struct ShaderInstance final : GpuResourceInstance {
    ShaderCode code;
};

// Filled through a context of its own, so that a decode thread does not hold up the render thread.
struct BufferInstance final : GpuResourceInstance {
    ComPtr<ID3D12Resource> resource;
    size_t byteSize = 0;

    std::mutex uploadMutex;  // guards the members below; taken before the renderer's lock
    UploadMemory upload;
    CommandContext uploadContext;  // last, so that its wait for the GPU comes before any release
};

}  // namespace Pelora::Direct3D12
