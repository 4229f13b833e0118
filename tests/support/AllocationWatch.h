#pragma once

#include "platform/Win32.h"

#include <cstdint>

namespace Pelora::Testing::AllocationWatch {

// From now on the heap allocations of that module's own code are counted, on every thread. The
// platform's are not. Pass GetModuleHandleW(nullptr) for code linked into the program.
void Attach(HMODULE module);

uint64_t AllocationCount();
// These count only what was allocated since Attach.
int64_t LiveBlockCount();
int64_t LiveBytes();

// Makes one allocation fail, the next being number 1. Zero withdraws the request.
void FailAllocation(int64_t number);
bool IsFailurePending();

// One at a time. While it exists, its thread's allocations neither fail nor bring the failure nearer.
struct Reprieve {
    Reprieve();
    ~Reprieve();
};

}  // namespace Pelora::Testing::AllocationWatch
