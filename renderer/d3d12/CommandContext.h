#pragma once

#include "platform/Com.h"
#include "platform/Event.h"

#include <d3d12.h>

#include <vector>

namespace Pelora::Direct3D12 {

// One command list at a time, and what it needs until the GPU has run it. Not thread-safe.
//
// Every resource enters a list in the common state and leaves it so. Lists can therefore be recorded
// side by side, and the engine's queue, which knows nothing of our barriers, can read any texture.
class CommandContext {
public:
    CommandContext() = default;
    virtual ~CommandContext() { Wait(); }

    bool Create(ID3D12Device* device, ID3D12CommandQueue* queue);

    // Begins a list, once the GPU has run the previous one, unless a list is open. Null on failure.
    ID3D12GraphicsCommandList* Open();

    // For the open list, which then holds the object until it has run. Both may throw.
    void Keep(IUnknown* object);
    void Transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES state);

    // Whether the open list, or one that has not been waited for, needs the object.
    bool Uses(IUnknown* object) const;

    // Does nothing without an open list. False when the list is lost.
    bool Submit();
    // For what has been submitted.
    void Wait();
    // Both in turn.
    bool Finish();

protected:
    // Nothing of the previous list is in use any more.
    virtual void OnOpened(ID3D12GraphicsCommandList&) {}

private:
    struct Use {
        ComPtr<IUnknown> object;
        D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_COMMON;  // only a resource ever leaves it
    };

    Use& FindOrAddUse(IUnknown* object);
    void ChangeState(Use& use, D3D12_RESOURCE_STATES state);

    ComPtr<ID3D12Device> device_;
    ComPtr<ID3D12CommandQueue> queue_;
    ComPtr<ID3D12CommandAllocator> allocator_;
    ComPtr<ID3D12GraphicsCommandList> list_;
    ComPtr<ID3D12Fence> fence_;
    uint64_t fenceValue_ = 0;
    Event fenceEvent_{Event::Reset::Automatic};
    bool isOpen_ = false;
    std::vector<Use> uses_;
};

}  // namespace Pelora::Direct3D12
