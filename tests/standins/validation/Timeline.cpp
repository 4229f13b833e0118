/*
 * Checks resource states in the order of submission and makes the GPU as late as it can be. Submit
 * puts a wait on the queue's own fence, the gate, ahead of each list, and only RunUntil signals
 * that gate. Until then the list's Work stays in heldBack, from which IsNeeded answers. A queue
 * must be added before it is used, and a signal recorded before anyone waits for its value.
 */
#include "tests/standins/validation/Timeline.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Pelora::Testing::Direct3D12Validation {

void Timeline::AddQueue(const ID3D12CommandQueue* queue, ID3D12Device* device) {
    ThrowIfFailed(
        device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(queues_[queue].gate.GetAddressOf())));
}

void Timeline::Forget(const void* object) {
    states_.erase(object);
    signals_.erase(object);
    if (const auto queue = queues_.extract(object))
        EXPECT_TRUE(queue.mapped().heldBack.empty()) << "a queue was released with unfinished work";
}

void Timeline::Submit(ID3D12CommandQueue* queue, Work work) {
    for (const auto& [resource, needed, after] : work.steps) {
        EXPECT_FALSE(IsNeeded(resource, queue)) << "another queue has unfinished work on a resource";
        D3D12_RESOURCE_STATES& state = states_[resource];
        if (after) {
            EXPECT_EQ(needed, state) << "a barrier's before-state is not the resource's state";
            EXPECT_NE(needed, *after) << "a barrier changes nothing";
            state = *after;
        } else {
            // A resource may be in several read states at once; the needed bits must all be among
            // them.
            EXPECT_EQ(state & needed, needed) << "a resource is used in the wrong state, " << state;
        }
    }
    Queue& record = queues_.at(queue);
    record.heldBack.push_back(std::move(work));
    // Queued ahead of the real submission, so the GPU stops here before it reaches the list.
    queue->Wait(record.gate.Get(), ++record.submittedCount);
}

void Timeline::Signal(const ID3D12CommandQueue* queue, const ID3D12Fence* fence, UINT64 value) {
    signals_[fence][value] = {queue, queues_.at(queue).submittedCount};
}

void Timeline::RunUntil(const ID3D12Fence* fence, UINT64 value) {
    auto& signals = signals_[fence];
    const auto signal = signals.lower_bound(value);
    ASSERT_TRUE(signal != signals.end()) << "a wait for a value that nobody has signalled";
    Queue& queue = queues_.at(signal->second.queue);
    const UINT64 count = signal->second.submittedCount;
    // The signal found is kept, so waiting for the same value again succeeds.
    signals.erase(signals.begin(), signal);

    // With five lists submitted, three held back and a signal given after the fourth, one list
    // stays, two are released and the gate rises to 4. The early return covers a signal whose
    // lists have all been released, and keeps the gate from being set back.
    if (queue.heldBack.size() <= queue.submittedCount - count) return;
    queue.heldBack.erase(queue.heldBack.begin(), queue.heldBack.end() - (queue.submittedCount - count));
    queue.gate->Signal(count);
}

bool Timeline::IsNeeded(const void* object, const ID3D12CommandQueue* ignoredQueue) const {
    const auto needsIt = [&](const Work& work) { return work.needs.contains(object); };
    return std::ranges::any_of(queues_, [&](const auto& entry) {
        return entry.first != ignoredQueue && std::ranges::any_of(entry.second.heldBack, needsIt);
    });
}

}  // namespace Pelora::Testing::Direct3D12Validation
