#pragma once

#include "platform/directshow/MediaType.h"

#include <mutex>
#include <string>

namespace Pelora {

class BaseFilter;

// A pin's identity, media type negotiation and connection, without any transport. The virtual
// functions that are not COM methods may throw; the exception becomes the caller's result.
class BasePin : public IPin, public IQualityControl {
public:
    BasePin(BaseFilter& filter, PIN_DIRECTION direction, std::wstring name);
    virtual ~BasePin() = default;

    STDMETHODIMP QueryInterface(REFIID id, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* pattern) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** peer) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return E_NOTIMPL; }
    STDMETHODIMP SetSink(IQualityControl*) override { return E_NOTIMPL; }

    // The types that the pin offers, best first: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int /*position*/, MediaType& /*type*/) { return VFW_S_NO_MORE_ITEMS; }
    // Only S_OK accepts.
    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) = 0;

    // Called on connected pins, under the filter lock, when the filter leaves or enters the stopped
    // state. Inactive also follows an Active that failed.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }

    // These do not take the filter lock, so streaming threads may call them.
    const std::wstring& Name() const { return name_; }
    bool IsConnected() const { return Peer().Get() != nullptr; }
    ComPtr<IPin> Peer() const;
    MediaType CurrentMediaType() const;

protected:
    BaseFilter& Filter() const { return filter_; }

    // Adds no reference.
    virtual void* FindInterface(REFIID id);

    // The steps of a connection, in this order and under the filter lock. BreakConnect undoes them,
    // after a failure of any step as well as on Disconnect.
    virtual HRESULT CheckConnect(IPin* peer);
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE& type);
    virtual HRESULT CompleteConnect(IPin* /*peer*/) { return S_OK; }
    virtual void BreakConnect() {}

private:
    friend class BaseFilter;

    HRESULT CheckConnectable() const;
    HRESULT ConnectWithOfferedType(IPin* receiver, const AM_MEDIA_TYPE& pattern);
    HRESULT TryConnection(IPin* peer, const AM_MEDIA_TYPE& type, bool isConnector);
    void SetPeer(ComPtr<IPin> peer);
    void DropConnection() noexcept;

    BaseFilter& filter_;
    const PIN_DIRECTION direction_;
    const std::wstring name_;
    std::unique_ptr<BasePin> nextRetired_;

    mutable std::mutex connectionLock_;  // innermost; guards the two members below
    ComPtr<IPin> peer_;
    MediaType type_;
};

}  // namespace Pelora
