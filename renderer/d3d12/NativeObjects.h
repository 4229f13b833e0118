#pragma once

// Each maker answers null when the object cannot be made.

#include "platform/Com.h"

#include <d3d12.h>

namespace Pelora::Direct3D12 {

// In the state that its heap demands; on the default heap, in the common state.
ComPtr<ID3D12Resource> MakeResource(ID3D12Device* device, D3D12_HEAP_TYPE heap,
                                    const D3D12_RESOURCE_DESC& description,
                                    D3D12_HEAP_FLAGS heapFlags = D3D12_HEAP_FLAG_NONE);
ComPtr<ID3D12Resource> MakeBuffer(ID3D12Device* device, D3D12_HEAP_TYPE heap, uint64_t byteSize);
ComPtr<ID3D12DescriptorHeap> MakeDescriptorHeap(ID3D12Device* device,
                                                const D3D12_DESCRIPTOR_HEAP_DESC& description);

// Where the first mip level of a texture lies in a buffer that it is copied to or from.
struct Footprint {
    Footprint() = default;
    Footprint(ID3D12Device* device, const D3D12_RESOURCE_DESC& texture) {
        device->GetCopyableFootprints(&texture, 0, 1, 0, &placement, &rowCount, nullptr, nullptr);
    }

    UINT RowPitch() const { return placement.Footprint.RowPitch; }
    // With the padding of the last row, which rows of the same pitch are copied with.
    uint64_t ByteSize() const { return uint64_t{RowPitch()} * rowCount; }
    D3D12_TEXTURE_COPY_LOCATION In(ID3D12Resource* buffer) const {
        return {buffer, D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT, {placement}};
    }

    D3D12_PLACED_SUBRESOURCE_FOOTPRINT placement = {};
    UINT rowCount = 0;
};

// A buffer that the CPU writes and the GPU reads. It stays mapped.
class UploadMemory {
public:
    // True at once when it exists.
    bool Ensure(ID3D12Device* device, uint64_t byteSize);

    ID3D12Resource* Buffer() const { return buffer_.Get(); }
    std::byte* Bytes() const { return static_cast<std::byte*>(bytes_); }

private:
    ComPtr<ID3D12Resource> buffer_;
    void* bytes_ = nullptr;
};

}  // namespace Pelora::Direct3D12
