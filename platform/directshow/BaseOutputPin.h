#pragma once

#include "platform/directshow/BasePin.h"

namespace Pelora {

// An output pin that pushes samples into an IMemInputPin, from an allocator agreed on connection.
class BaseOutputPin : public BasePin {
public:
    BaseOutputPin(BaseFilter& filter, std::wstring name) : BasePin(filter, PINDIR_OUTPUT, std::move(name)) {}

    // Commit and decommit the allocator; the latter releases a thread waiting in GetDeliveryBuffer.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // For the streaming thread, which must not outlive the connection. Both may block.
    HRESULT GetDeliveryBuffer(ComPtr<IMediaSample>& sample);
    HRESULT Deliver(IMediaSample* sample);

    // The same call on the connected pin, or VFW_E_NOT_CONNECTED.
    HRESULT DeliverNewSegment(REFERENCE_TIME startHns, REFERENCE_TIME stopHns, double rate);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();

protected:
    // Completes the properties that the receiver asked for and sets them on the allocator.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& properties) = 0;

    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CompleteConnect(IPin* peer) override;
    void BreakConnect() override;

private:
    HRESULT TryAllocator(IMemAllocator* allocator, ALLOCATOR_PROPERTIES properties);

    ComPtr<IMemInputPin> receiver_;
    ComPtr<IMemAllocator> allocator_;
};

}  // namespace Pelora
