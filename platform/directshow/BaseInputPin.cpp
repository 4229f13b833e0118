/*
 * Manages the allocator of an input pin: one is made on first request, replaced by whatever the
 * output pin chooses, and given up on disconnection.
 */
#include "platform/directshow/BaseInputPin.h"

#include "platform/directshow/Allocator.h"
#include "platform/directshow/BaseFilter.h"

namespace Pelora {

HRESULT BaseInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    *allocator = nullptr;
    std::lock_guard hold(Filter().FilterLock());
    if (!allocator_) RETURN_IF_FAILED(CreateMemoryAllocator(allocator_));
    return allocator_.CopyTo(allocator);
}

HRESULT BaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
    if (!allocator) return E_POINTER;
    std::lock_guard hold(Filter().FilterLock());
    allocator_ = allocator;
    return S_OK;
}

HRESULT BaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processedCount) {
    if (!samples || !processedCount) return E_POINTER;
    for (*processedCount = 0; *processedCount < count; ++*processedCount) {
        // S_FALSE ends the batch too, and the refused sample is not counted: if the third of five
        // gives it, processedCount is 2.
        if (const HRESULT result = Receive(samples[*processedCount]); result != S_OK) return result;
    }
    return S_OK;
}

void BaseInputPin::BreakConnect() {
    // Decommit comes first: it wakes threads waiting for a buffer, which dropping our reference
    // would not.
    if (allocator_) allocator_->Decommit();
    allocator_.Reset();
}

}  // namespace Pelora
