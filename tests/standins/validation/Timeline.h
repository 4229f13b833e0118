#pragma once

#include "platform/Com.h"

#include <d3d12.h>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Pelora::Testing::Direct3D12Validation {

// What one command list does to resources, and what it needs in order to run.
struct Work {
    struct Step {
        const ID3D12Resource* resource;
        D3D12_RESOURCE_STATES needed;
        std::optional<D3D12_RESOURCE_STATES> after;  // of a barrier
    };

    void Add(const Step& step) {
        steps.push_back(step);
        needs.insert(step.resource);
    }

    std::vector<Step> steps;
    std::set<const void*> needs;  // objects, and the addresses of descriptors
};

// The states of resources as lists are submitted, and the lists that each queue is holding back.
class Timeline {
public:
    void AddResource(const ID3D12Resource* resource, D3D12_RESOURCE_STATES state) {
        states_[resource] = state;
    }
    void AddQueue(const ID3D12CommandQueue* queue, ID3D12Device* device);
    void Forget(const void* object);

    // Call it just before the real submission.
    void Submit(ID3D12CommandQueue* queue, Work work);
    void Signal(const ID3D12CommandQueue* queue, const ID3D12Fence* fence, UINT64 value);
    // Lets everything run that comes before that signal.
    void RunUntil(const ID3D12Fence* fence, UINT64 value);

    bool IsNeeded(const void* object, const ID3D12CommandQueue* ignoredQueue = nullptr) const;

private:
    struct Queue {
        ComPtr<ID3D12Fence> gate;  // list n waits until it reaches n
        UINT64 submittedCount = 0;
        std::deque<Work> heldBack;
    };

    struct Position {
        const ID3D12CommandQueue* queue;
        UINT64 submittedCount;
    };

    std::map<const void*, D3D12_RESOURCE_STATES> states_;
    std::map<const void*, Queue> queues_;
    std::map<const void*, std::map<UINT64, Position>> signals_;  // by fence and value
};

}  // namespace Pelora::Testing::Direct3D12Validation
