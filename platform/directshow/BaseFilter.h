#pragma once

#include "platform/Lock.h"
#include "platform/directshow/BasePin.h"

#include <string>

namespace Pelora {

// A filter's states, clock, graph membership and pin enumeration. Make one with MakeCom.
//
// The derived filter owns its pins. They share its reference count, so a reference to a pin keeps
// the filter alive.
class BaseFilter : public ComObject<IBaseFilter> {
public:
    STDMETHODIMP GetClassID(CLSID* classId) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME startHns) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // Both are called under the filter lock. Null for an index out of range.
    virtual int GetPinCount() = 0;
    virtual BasePin* GetPin(int index) = 0;

    // Held for state changes and connections. Stop waits for streaming threads while holding it, so
    // they must never take it.
    CriticalSection& FilterLock() { return filterLock_; }

    // These take no lock.
    FILTER_STATE State() const { return state_; }
    uint32_t PinListVersion() const { return pinListVersion_; }
    void NotifyEvent(long code, LONG_PTR first, LONG_PTR second);

protected:
    explicit BaseFilter(const CLSID& classId) : classId_(classId) {}

    void* FindInterface(REFIID id) override;

    // A filter whose pins come and go calls these under the filter lock. Others may still refer to
    // a pin that was taken off the list, so it lives on until the filter is destroyed.
    void NotePinsChanged() { ++pinListVersion_; }
    void RetirePin(std::unique_ptr<BasePin> pin) noexcept;

private:
    HRESULT ActivatePins();
    HRESULT DeactivatePins(int count);

    const CLSID classId_;
    CriticalSection filterLock_;
    std::atomic<FILTER_STATE> state_ = State_Stopped;
    std::atomic<uint32_t> pinListVersion_ = 0;
    ComPtr<IReferenceClock> clock_;
    std::wstring name_;
    // Borrowed: the graph holds the filter and tells it when it leaves.
    IFilterGraph* graph_ = nullptr;
    std::atomic<IMediaEventSink*> eventSink_ = nullptr;
    std::unique_ptr<BasePin> retiredPins_;
};

}  // namespace Pelora
