#pragma once

#include "PeloraVideoDesktop/players/directshow/CAsyncReadQueue.h"
#include "platform/directshow/BasePin.h"
#include "platform/directshow/WithInterfaces.h"

namespace Quen::DirectShow {

// An output pin that a parser pulls bytes from.
class CAsyncOutputPin final : public Pelora::WithInterfaces<Pelora::BasePin, IAsyncReader> {
public:
    // The queue and the type are the filter's.
    CAsyncOutputPin(Pelora::BaseFilter& filter, CAsyncReadQueue& queue, const Pelora::MediaType& offeredType);

    STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                  IMemAllocator** actual) override;
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override;
    STDMETHODIMP WaitForNext(DWORD milliseconds, IMediaSample** sample, DWORD_PTR* user) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override;
    STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    // These two serve IPin as well.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT GetMediaType(int position, Pelora::MediaType& type) override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;

private:
    void* FindInterface(REFIID id) override;
    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CompleteConnect(IPin* peer) override;
    void BreakConnect() override { wasAskedForReader_ = false; }

    bool SuitsStream(LONG alignment) const;
    HRESULT Configure(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& properties) const;
    HRESULT DescribeRead(IMediaSample* sample, CAsyncReadRequest& request) const;

    CAsyncReadQueue& queue_;
    const Pelora::MediaType& offeredType_;
    // A peer that never asks expects samples to be pushed, which this pin cannot do.
    std::atomic<bool> wasAskedForReader_ = false;
};

}  // namespace Quen::DirectShow
