/*
 * Creates committed resources, buffers and descriptor heaps, and keeps upload memory mapped for
 * the CPU. MakeBuffer describes a buffer as a one-row resource and passes it to MakeResource,
 * which picks the initial state by heap type.
 */
#include "renderer/d3d12/NativeObjects.h"

namespace Pelora::Direct3D12 {
namespace {

D3D12_RESOURCE_STATES GetInitialState(D3D12_HEAP_TYPE heap) {
    switch (heap) {
    // Direct3D 12 requires these states on the upload and readback heaps, and resources there must
    // stay in them.
    case D3D12_HEAP_TYPE_UPLOAD: return D3D12_RESOURCE_STATE_GENERIC_READ;
    case D3D12_HEAP_TYPE_READBACK: return D3D12_RESOURCE_STATE_COPY_DEST;
    default: return D3D12_RESOURCE_STATE_COMMON;
    }
}

}  // namespace

ComPtr<ID3D12Resource> MakeResource(ID3D12Device* device, D3D12_HEAP_TYPE heap,
                                    const D3D12_RESOURCE_DESC& description, D3D12_HEAP_FLAGS heapFlags) {
    // For a buffer, whose height is 1, this refuses a size of 0.
    if (description.Width == 0 || description.Height == 0) return nullptr;
    const D3D12_HEAP_PROPERTIES properties = {.Type = heap};
    ComPtr<ID3D12Resource> resource;
    // The result code is not needed: on failure the pointer stays null, which is what callers
    // test.
    device->CreateCommittedResource(&properties, heapFlags, &description, GetInitialState(heap), nullptr,
                                    IID_PPV_ARGS(resource.GetAddressOf()));
    return resource;
}

ComPtr<ID3D12Resource> MakeBuffer(ID3D12Device* device, D3D12_HEAP_TYPE heap, uint64_t byteSize) {
    return MakeResource(device, heap,
                        {.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER,
                         .Width = byteSize,
                         .Height = 1,
                         .DepthOrArraySize = 1,
                         .MipLevels = 1,
                         .SampleDesc = {.Count = 1},
                         .Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR});
}

ComPtr<ID3D12DescriptorHeap> MakeDescriptorHeap(ID3D12Device* device,
                                                const D3D12_DESCRIPTOR_HEAP_DESC& description) {
    ComPtr<ID3D12DescriptorHeap> heap;
    device->CreateDescriptorHeap(&description, IID_PPV_ARGS(heap.GetAddressOf()));
    return heap;
}

bool UploadMemory::Ensure(ID3D12Device* device, uint64_t byteSize) {
    // The size counts only until the memory exists, as it never grows. UploadBuffer therefore asks
    // for the whole buffer's size, not for that of the current upload.
    if (bytes_) return true;
    // An empty range tells the driver that the CPU will not read through the mapping.
    constexpr D3D12_RANGE kNothingRead = {};
    buffer_ = MakeBuffer(device, D3D12_HEAP_TYPE_UPLOAD, byteSize);
    return buffer_ && SUCCEEDED(buffer_->Map(0, &kNothingRead, &bytes_));
}

}  // namespace Pelora::Direct3D12
