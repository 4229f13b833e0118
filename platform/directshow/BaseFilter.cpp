/*
 * Runs the part of a DirectShow filter that does not depend on its media: state changes, clock,
 * graph membership and pin lookup. Leaving the stopped state activates the connected pins and
 * returning to it deactivates them, while paused and running differ here only in the recorded
 * state. The filter lock serializes these changes; the state and the event sink are atomics, read
 * without it.
 */
#include "platform/directshow/BaseFilter.h"

#include "platform/Text.h"
#include "platform/directshow/Enumerators.h"

namespace Pelora {

void* BaseFilter::FindInterface(REFIID id) {
    if (id == __uuidof(IMediaFilter) || id == __uuidof(IPersist)) return static_cast<IBaseFilter*>(this);
    return ComObject::FindInterface(id);
}

HRESULT BaseFilter::GetClassID(CLSID* classId) {
    if (!classId) return E_POINTER;
    *classId = classId_;
    return S_OK;
}

HRESULT BaseFilter::Stop() {
    std::lock_guard hold(filterLock_);
    if (state_ == State_Stopped) return S_OK;
    const HRESULT result = DeactivatePins(GetPinCount());
    // Stopped even if a pin failed, so a repeated Stop does not deactivate the pins again.
    state_ = State_Stopped;
    return result;
}

HRESULT BaseFilter::Pause() {
    std::lock_guard hold(filterLock_);
    if (state_ == State_Stopped) RETURN_IF_FAILED(ActivatePins());
    state_ = State_Paused;
    return S_OK;
}

HRESULT BaseFilter::Run(REFERENCE_TIME) {
    std::lock_guard hold(filterLock_);
    // Pause takes the filter lock again, so that lock has to be re-entrant.
    if (state_ == State_Stopped) RETURN_IF_FAILED(Pause());
    state_ = State_Running;
    return S_OK;
}

// All or none: the filter stays stopped after a failure, so no later Stop would end a pin's thread.
HRESULT BaseFilter::ActivatePins() {
    for (int index = 0; index < GetPinCount(); ++index) {
        BasePin* pin = GetPin(index);
        if (!pin->IsConnected()) continue;
        if (const HRESULT result = Guard([&] { return pin->Active(); }); FAILED(result)) {
            // Includes the pin that failed, so Inactive must cope with a half-done Active: a
            // failure at index 2 undoes 2, 1 and 0, as far as they are connected.
            DeactivatePins(index + 1);
            return result;
        }
    }
    return S_OK;
}

// Last pin first, so that outputs stop before the input that feeds them.
HRESULT BaseFilter::DeactivatePins(int count) {
    HRESULT outcome = S_OK;
    for (int index = count - 1; index >= 0; --index) {
        BasePin* pin = GetPin(index);
        if (!pin->IsConnected()) continue;
        // One failure does not spare the other pins. The lowest index that failed sets the result,
        // as it comes last.
        if (const HRESULT result = Guard([&] { return pin->Inactive(); }); FAILED(result)) outcome = result;
    }
    return outcome;
}

HRESULT BaseFilter::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT BaseFilter::SetSyncSource(IReferenceClock* clock) {
    std::lock_guard hold(filterLock_);
    clock_ = clock;
    return S_OK;
}

HRESULT BaseFilter::GetSyncSource(IReferenceClock** clock) {
    if (!clock) return E_POINTER;
    std::lock_guard hold(filterLock_);
    return clock_.CopyTo(clock);
}

HRESULT BaseFilter::EnumPins(IEnumPins** pins) {
    return CreatePinEnumerator(*this, pins);
}

HRESULT BaseFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (!id || !pin) return E_POINTER;
    *pin = nullptr;
    std::lock_guard hold(filterLock_);
    for (int index = 0; index < GetPinCount(); ++index) {
        if (GetPin(index)->Name() == id) return ComPtr<IPin>(GetPin(index)).CopyTo(pin);
    }
    return VFW_E_NOT_FOUND;
}

HRESULT BaseFilter::QueryFilterInfo(FILTER_INFO* info) {
    if (!info) return E_POINTER;
    std::lock_guard hold(filterLock_);
    CopyTruncated(name_, info->achName, MAX_FILTER_NAME);
    info->pGraph = graph_;
    // The caller owns this reference and must release pGraph.
    if (graph_) graph_->AddRef();
    return S_OK;
}

HRESULT BaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    return Guard([&] {
        std::lock_guard hold(filterLock_);
        // The copy may throw, so it goes first and then leaves the old graph and sink in place.
        name_ = name ? name : L"";
        graph_ = graph;
        eventSink_ = QueryAs<IMediaEventSink>(graph).Get();
        return S_OK;
    });
}

void BaseFilter::NotifyEvent(long code, LONG_PTR first, LONG_PTR second) {
    if (IMediaEventSink* sink = eventSink_) sink->Notify(code, first, second);
}

void BaseFilter::RetirePin(std::unique_ptr<BasePin> pin) noexcept {
    // The old list must move into the new pin first; assigning the head before that would destroy
    // it.
    pin->nextRetired_ = std::move(retiredPins_);
    retiredPins_ = std::move(pin);
    NotePinsChanged();
}

}  // namespace Pelora
