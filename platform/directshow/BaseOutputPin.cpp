/*
 * Connects an output pin to an IMemInputPin and carries data to it. CheckConnect finds the
 * receiver, CompleteConnect settles the allocator with it, Active commits that allocator, and the
 * streaming thread can then fetch buffers and deliver them. Samples go to the receiver, while
 * segment, end and flush calls go to the connected pin.
 */
#include "platform/directshow/BaseOutputPin.h"

#include "platform/directshow/Allocator.h"

namespace Pelora {

HRESULT BaseOutputPin::CheckConnect(IPin* peer) {
    RETURN_IF_FAILED(BasePin::CheckConnect(peer));
    receiver_ = QueryAs<IMemInputPin>(peer);
    return receiver_ ? S_OK : E_NOINTERFACE;
}

// The receiver's own allocator is preferred: it may spare the receiver a copy.
HRESULT BaseOutputPin::CompleteConnect(IPin*) {
    ALLOCATOR_PROPERTIES wanted = {};
    // A failed call may have written some fields, so they are cleared again.
    if (FAILED(receiver_->GetAllocatorRequirements(&wanted))) wanted = {};
    // An alignment of 0 states no wish, but our own allocator refuses anything below 1.
    if (wanted.cbAlign == 0) wanted.cbAlign = 1;

    ComPtr<IMemAllocator> allocator;
    if (SUCCEEDED(receiver_->GetAllocator(&allocator)) && SUCCEEDED(TryAllocator(allocator.Get(), wanted))) {
        return S_OK;
    }
    RETURN_IF_FAILED(CreateMemoryAllocator(allocator));
    return TryAllocator(allocator.Get(), wanted);
}

// The properties come by value, so what DecideBufferSize changes for a rejected allocator does not
// reach the second try.
HRESULT BaseOutputPin::TryAllocator(IMemAllocator* allocator, ALLOCATOR_PROPERTIES properties) {
    if (!allocator) return VFW_E_NO_ALLOCATOR;
    RETURN_IF_FAILED(DecideBufferSize(allocator, properties));
    RETURN_IF_FAILED(receiver_->NotifyAllocator(allocator, FALSE));
    allocator_ = allocator;
    return S_OK;
}

void BaseOutputPin::BreakConnect() {
    if (allocator_) allocator_->Decommit();
    allocator_.Reset();
    receiver_.Reset();
}

HRESULT BaseOutputPin::Active() {
    return allocator_ ? allocator_->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT BaseOutputPin::Inactive() {
    return allocator_ ? allocator_->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT BaseOutputPin::GetDeliveryBuffer(ComPtr<IMediaSample>& sample) {
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    // Drops the old sample before waiting; with a pool of one buffer, keeping it would make the
    // wait endless.
    return allocator_->GetBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
}

HRESULT BaseOutputPin::Deliver(IMediaSample* sample) {
    return receiver_ ? receiver_->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverNewSegment(REFERENCE_TIME startHns, REFERENCE_TIME stopHns, double rate) {
    // A local reference keeps the peer alive during the call.
    const ComPtr<IPin> peer = Peer();
    return peer ? peer->NewSegment(startHns, stopHns, rate) : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverEndOfStream() {
    const ComPtr<IPin> peer = Peer();
    return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverBeginFlush() {
    const ComPtr<IPin> peer = Peer();
    return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::DeliverEndFlush() {
    const ComPtr<IPin> peer = Peer();
    return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

}  // namespace Pelora
