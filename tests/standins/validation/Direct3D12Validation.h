#pragma once

// Stands in for the strictness of Windows drivers, which Wine lacks. The running test fails on
//   - a resource used in the wrong state, or a barrier whose before-state is not the resource's state;
//   - a descriptor table that reaches beyond its heap;
//   - an object released, a descriptor overwritten or an allocator reset while a list needs it;
//   - a resource used on one queue while another has unfinished work on it.
// And the GPU is as slow as it may be: submitted work runs only once somebody waits for it.

#include <d3d12.h>

namespace Pelora::Testing::Direct3D12Validation {

// Hooks the tables that every Direct3D 12 device of the process shares with this one.
void Install(ID3D12Device* anyDevice);

// Over all devices, since the process began.
struct Counts {
    int createdObjects = 0;  // pipeline states, root signatures, descriptor heaps and resources
    int liveObjects = 0;     // of those
    int submittedLists = 0;
    int pipelineChanges = 0;  // pipeline states and root signatures set on a list
    int fenceWaits = 0;       // times that the CPU asked to be woken when a fence reaches a value
};

Counts GetCounts();

}  // namespace Pelora::Testing::Direct3D12Validation
