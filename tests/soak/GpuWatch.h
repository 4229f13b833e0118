#pragma once

// Watches what the plugins make on the GPU, as AllocationWatch does for the heap.

#include "tests/host/EngineDevice.h"

namespace Pelora::Testing::GpuWatch {

// Once for the engine's device, and for each plugin before it makes a device of its own.
void Attach(EngineDevice& device);
void Attach(HMODULE plugin);

// The references on all of those devices, each live object holding one.
int CountLiveObjects();

// Makes one creation by a plugin fail, the next being number 1. Zero withdraws the request.
void FailCreation(int64_t number);
bool IsFailurePending();

}  // namespace Pelora::Testing::GpuWatch
