#pragma once

#include "renderer/d3d12/CommandContext.h"
#include "renderer/d3d12/NativeObjects.h"
#include "renderer/d3d12/PipelineCache.h"

#include <span>

namespace Pelora::Direct3D12 {

// The context that draws and dispatches are recorded in. Each of them gets descriptors and constants
// of its own, which are reused only when the list has run.
class FrameContext final : public CommandContext {
public:
    // While the heap and the constants still exist.
    ~FrameContext() override { Wait(); }

    bool Create(ID3D12Device* device, ID3D12CommandQueue* queue);

    static size_t PadConstants(size_t byteCount);

    // Opens a list with room for that much, for which a full list is run first. Null on failure.
    ID3D12GraphicsCommandList* OpenWithRoom(UINT descriptorCount, size_t constantByteCount);

    // These three use up that room. A table is the descriptors taken after NextTable.
    D3D12_GPU_DESCRIPTOR_HANDLE NextTable() const;
    D3D12_CPU_DESCRIPTOR_HANDLE TakeDescriptor();
    D3D12_CONSTANT_BUFFER_VIEW_DESC PlaceConstants(std::span<const std::byte> data);

    // Sets what the open list has not bound already. May throw.
    void BindPipeline(const Pipeline& pipeline, bool isCompute);

private:
    static constexpr UINT kDescriptorCount = 64;
    static constexpr size_t kConstantByteCount = size_t{64} * 1024;

    struct ListState {
        UINT usedDescriptors = 0;
        size_t usedConstantBytes = 0;
        ID3D12RootSignature* graphicsSignature = nullptr;
        ID3D12RootSignature* computeSignature = nullptr;
        ID3D12PipelineState* pipelineState = nullptr;
    };

    void OnOpened(ID3D12GraphicsCommandList& list) override;

    ComPtr<ID3D12DescriptorHeap> heap_;
    size_t descriptorSize_ = 0;
    UploadMemory constants_;
    ListState current_;
};

}  // namespace Pelora::Direct3D12
