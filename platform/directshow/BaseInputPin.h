#pragma once

#include "platform/directshow/BasePin.h"
#include "platform/directshow/WithInterfaces.h"

namespace Pelora {

// An input pin that samples are pushed into. The derived pin implements Receive, EndOfStream,
// BeginFlush and EndFlush.
class BaseInputPin : public WithInterfaces<BasePin, IMemInputPin> {
public:
    BaseInputPin(BaseFilter& filter, std::wstring name)
        : WithInterfaces(filter, PINDIR_INPUT, std::move(name)) {}

    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL isReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processedCount) override;
    STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

protected:
    // Under the filter lock. Null until one was agreed.
    IMemAllocator* Allocator() const { return allocator_.Get(); }

    void BreakConnect() override;

private:
    ComPtr<IMemAllocator> allocator_;
};

}  // namespace Pelora
