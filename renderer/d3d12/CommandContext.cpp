/*
 * Records command lists one after another and tracks the state and lifetime of the objects they
 * use. Open waits for the previous submission and begins a list, Transition and Keep add entries
 * to the uses, and Submit hands the list to the queue and signals the next fence value. Wait
 * blocks until that value is reached, and only then lets go of the uses.
 */
#include "renderer/d3d12/CommandContext.h"

#include <algorithm>
#include <utility>

namespace Pelora::Direct3D12 {
namespace {

constexpr D3D12_COMMAND_LIST_TYPE kListType = D3D12_COMMAND_LIST_TYPE_DIRECT;

}  // namespace

bool CommandContext::Create(ID3D12Device* device, ID3D12CommandQueue* queue) {
    device_ = device;
    queue_ = queue;
    return fenceEvent_ &&
           SUCCEEDED(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(fence_.GetAddressOf()))) &&
           SUCCEEDED(device->CreateCommandAllocator(kListType, IID_PPV_ARGS(allocator_.GetAddressOf())));
}

ID3D12GraphicsCommandList* CommandContext::Open() {
    if (isOpen_) return list_.Get();
    Wait();
    // An allocator may be reset only when the GPU has finished with its commands, hence the wait
    // above.
    if (FAILED(allocator_->Reset())) return nullptr;
    // A list is created already open, so only an existing one is reset. One that Submit has
    // dropped is created anew here.
    isOpen_ = SUCCEEDED(list_ ? list_->Reset(allocator_.Get(), nullptr)
                              : device_->CreateCommandList(0, kListType, allocator_.Get(), nullptr,
                                                           IID_PPV_ARGS(list_.GetAddressOf())));
    if (!isOpen_) return nullptr;
    OnOpened(*list_.Get());
    return list_.Get();
}

void CommandContext::Keep(IUnknown* object) {
    FindOrAddUse(object);
}

void CommandContext::Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES state) {
    Use& use = FindOrAddUse(resource);
    if (use.state == state && state == D3D12_RESOURCE_STATE_UNORDERED_ACCESS) {
        // Nothing else orders one pass's writes before the next one's.
        const D3D12_RESOURCE_BARRIER barrier = {.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV, .UAV = {resource}};
        list_->ResourceBarrier(1, &barrier);
    }
    ChangeState(use, state);
}

bool CommandContext::Uses(IUnknown* object) const {
    return std::ranges::any_of(uses_, [&](const Use& use) { return use.object.Get() == object; });
}

bool CommandContext::Submit() {
    // Cleared before anything can fail, so that a lost list does not keep Wait from waiting or
    // Open from starting over.
    if (!std::exchange(isOpen_, false)) return true;
    for (Use& use : uses_) ChangeState(use, D3D12_RESOURCE_STATE_COMMON);
    if (FAILED(list_->Close())) {
        list_.Reset();  // such a list can never be reset
        return false;
    }
    ID3D12CommandList* const lists[] = {list_.Get()};
    queue_->ExecuteCommandLists(1, lists);
    // The first submission signals 1, which leaves 0 to mean that nothing was submitted. The value
    // advances only when the signal is queued, or Wait could block on one that never comes.
    if (FAILED(queue_->Signal(fence_.Get(), fenceValue_ + 1))) return false;
    ++fenceValue_;
    return true;
}

// The fence of a removed device reports every value as reached.
void CommandContext::Wait() {
    // The uses now belong to the list being recorded, and clearing them would lose its resource
    // states.
    if (isOpen_) return;
    if (fenceValue_ != 0 && fence_->GetCompletedValue() < fenceValue_ &&
        SUCCEEDED(fence_->SetEventOnCompletion(fenceValue_, fenceEvent_.Handle()))) {
        fenceEvent_.Wait();
    }
    uses_.clear();
}

bool CommandContext::Finish() {
    const bool isSubmitted = Submit();
    Wait();
    return isSubmitted;
}

CommandContext::Use& CommandContext::FindOrAddUse(IUnknown* object) {
    const auto found = std::ranges::find(uses_, object, [](const Use& use) { return use.object.Get(); });
    // The reference holds only until the next use is added, which may move the vector's elements.
    return found != uses_.end() ? *found : uses_.emplace_back(object);
}

void CommandContext::ChangeState(Use& use, D3D12_RESOURCE_STATES state) {
    if (use.state == state) return;
    // The exchange yields the state before and stores the new one, so the next barrier starts from
    // there.
    const D3D12_RESOURCE_BARRIER barrier = {
        .Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION,
        .Transition = {static_cast<ID3D12Resource*>(use.object.Get()),
                       D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, std::exchange(use.state, state), state}};
    list_->ResourceBarrier(1, &barrier);
}

}  // namespace Pelora::Direct3D12
