/*
 * Gives out descriptors and constant memory to the open list by advancing two counters, and
 * remembers what the list has bound. OpenWithRoom comes before the calls that take room, because
 * they check no limits themselves. The counters return to zero when a list is opened, which the
 * base class does only after waiting for the previous one.
 */
#include "renderer/d3d12/FrameContext.h"

#include <utility>

namespace Pelora::Direct3D12 {

bool FrameContext::Create(ID3D12Device* device, ID3D12CommandQueue* queue) {
    constexpr D3D12_DESCRIPTOR_HEAP_TYPE kType = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    heap_ = MakeDescriptorHeap(device, {kType, kDescriptorCount, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE});
    descriptorSize_ = device->GetDescriptorHandleIncrementSize(kType);
    return heap_ && constants_.Ensure(device, kConstantByteCount) && CommandContext::Create(device, queue);
}

size_t FrameContext::PadConstants(size_t byteCount) {
    constexpr size_t kAlignment = D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT;
    // Rounds up to a multiple of 256: 1 gives 256, 256 stays, 257 gives 512, and 0 stays 0.
    return (byteCount + kAlignment - 1) / kAlignment * kAlignment;
}

ID3D12GraphicsCommandList* FrameContext::OpenWithRoom(UINT descriptorCount, size_t constantByteCount) {
    // More than the whole capacity would not fit even into an empty list.
    if (descriptorCount > kDescriptorCount || constantByteCount > kConstantByteCount) return nullptr;
    // With 60 descriptors used, 4 more fit and 5 start a new list. If the last list is already
    // submitted, Submit does nothing and Open resets the counts.
    if (current_.usedDescriptors + descriptorCount > kDescriptorCount ||
        current_.usedConstantBytes + constantByteCount > kConstantByteCount) {
        Submit();
    }
    return Open();
}

D3D12_GPU_DESCRIPTOR_HANDLE FrameContext::NextTable() const {
    return {heap_->GetGPUDescriptorHandleForHeapStart().ptr + current_.usedDescriptors * descriptorSize_};
}

D3D12_CPU_DESCRIPTOR_HANDLE FrameContext::TakeDescriptor() {
    return {heap_->GetCPUDescriptorHandleForHeapStart().ptr + current_.usedDescriptors++ * descriptorSize_};
}

D3D12_CONSTANT_BUFFER_VIEW_DESC FrameContext::PlaceConstants(std::span<const std::byte> data) {
    if (data.empty()) return {};
    const size_t offset = current_.usedConstantBytes;
    const size_t byteCount = PadConstants(data.size());
    std::ranges::copy(data, constants_.Bytes() + offset);
    current_.usedConstantBytes += byteCount;
    return {constants_.Buffer()->GetGPUVirtualAddress() + offset, static_cast<UINT>(byteCount)};
}

void FrameContext::BindPipeline(const Pipeline& pipeline, bool isCompute) {
    ID3D12GraphicsCommandList* list = Open();
    Keep(pipeline.state);  // its shader may be released before the list has run
    // Comparing addresses is enough: the list holds each state bound to it, so no other can appear
    // at the same address meanwhile.
    if (std::exchange(current_.pipelineState, pipeline.state) != pipeline.state)
        list->SetPipelineState(pipeline.state);

    ID3D12RootSignature*& bound = isCompute ? current_.computeSignature : current_.graphicsSignature;
    if (std::exchange(bound, pipeline.signature) == pipeline.signature) return;
    if (isCompute) {
        list->SetComputeRootSignature(bound);
    } else {
        list->SetGraphicsRootSignature(bound);
    }
}

void FrameContext::OnOpened(ID3D12GraphicsCommandList& list) {
    // A newly opened list has nothing bound, so the remembered bindings must go together with the
    // counts.
    current_ = {};
    list.SetDescriptorHeaps(1, heap_.GetAddressOf());
}

}  // namespace Pelora::Direct3D12
