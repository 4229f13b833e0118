/*
 * Negotiates a pin's connection and keeps its result, the peer and the media type. Connect chooses
 * candidate types and ReceiveConnection takes the one it is given. Both end in TryConnection,
 * which runs the steps in order and falls back to DropConnection when one fails. Changes happen
 * under the filter lock, while connectionLock_ covers just peer_ and type_, so that they can be
 * read without the filter lock. The pin has no reference count of its own.
 */
#include "platform/directshow/BasePin.h"

#include "platform/Text.h"
#include "platform/directshow/BaseFilter.h"
#include "platform/directshow/Enumerators.h"

#include <shlwapi.h>

namespace Pelora {
namespace {

// Such a failure says only that the next type is worth trying.
bool IsPlainRefusal(HRESULT result) {
    return result == VFW_E_TYPE_NOT_ACCEPTED || result == E_FAIL || result == E_INVALIDARG;
}

}  // namespace

BasePin::BasePin(BaseFilter& filter, PIN_DIRECTION direction, std::wstring name)
    : filter_(filter), direction_(direction), name_(std::move(name)) {}

void* BasePin::FindInterface(REFIID id) {
    // Both base interfaces derive from IUnknown, so one of them has to be picked every time: COM
    // compares IUnknown pointers to tell objects apart.
    if (id == __uuidof(IUnknown) || id == __uuidof(IPin)) return static_cast<IPin*>(this);
    return id == __uuidof(IQualityControl) ? static_cast<IQualityControl*>(this) : nullptr;
}

HRESULT BasePin::QueryInterface(REFIID id, void** out) {
    if (!out) return E_POINTER;
    *out = FindInterface(id);
    if (*out) AddRef();
    return *out ? S_OK : E_NOINTERFACE;
}

ULONG BasePin::AddRef() {
    // A reference to the pin counts on the filter, so whoever holds a pin keeps the filter that it
    // refers to alive.
    return filter_.AddRef();
}

ULONG BasePin::Release() {
    return filter_.Release();
}

HRESULT BasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* pattern) {
    if (!receiver) return E_POINTER;
    std::lock_guard hold(filter_.FilterLock());
    RETURN_IF_FAILED(CheckConnectable());
    // An empty MediaType has null ids, and as a pattern it matches every offer.
    if (!pattern) return ConnectWithOfferedType(receiver, MediaType());
    // A null subtype does not make a pattern partial. Major type and format type given means one
    // attempt with exactly that type; a pattern with only the major type goes through the offers
    // instead.
    const bool isComplete = pattern->majortype != GUID_NULL && pattern->formattype != GUID_NULL;
    return isComplete ? TryConnection(receiver, *pattern, true) : ConnectWithOfferedType(receiver, *pattern);
}

HRESULT BasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    std::lock_guard hold(filter_.FilterLock());
    RETURN_IF_FAILED(CheckConnectable());
    return TryConnection(connector, *type, false);
}

HRESULT BasePin::CheckConnectable() const {
    if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
    return filter_.State() == State_Stopped ? S_OK : VFW_E_NOT_STOPPED;
}

// The receiver's offers come before our own. The first telling failure is the one reported.
HRESULT BasePin::ConnectWithOfferedType(IPin* receiver, const AM_MEDIA_TYPE& pattern) {
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    const auto connectsWith = [&](const MediaType& type) {
        if (!MatchesPattern(type, pattern)) return false;
        const HRESULT result = TryConnection(receiver, type, true);
        // If the attempts return E_FAIL, E_OUTOFMEMORY and VFW_E_NO_TRANSPORT, E_OUTOFMEMORY is
        // kept. If all are plain refusals, the initial VFW_E_NO_ACCEPTABLE_TYPES stands.
        if (failure == VFW_E_NO_ACCEPTABLE_TYPES && !IsPlainRefusal(result)) failure = result;
        return SUCCEEDED(result);
    };
    return AnyOfferedType(receiver, connectsWith) || AnyOfferedType(this, connectsWith) ? S_OK : failure;
}

HRESULT BasePin::TryConnection(IPin* peer, const AM_MEDIA_TYPE& type, bool isConnector) {
    bool hasPeerAccepted = false;
    const HRESULT result = Guard([&]() -> HRESULT {
        RETURN_IF_FAILED(CheckConnect(peer));
        const HRESULT check = CheckMediaType(type);
        // S_FALSE counts as success for the FAILED macros but is no acceptance, so it has to
        // become an error here. Telling errors such as E_OUTOFMEMORY pass through unchanged.
        if (check != S_OK) return SUCCEEDED(check) || IsPlainRefusal(check) ? VFW_E_TYPE_NOT_ACCEPTED : check;
        // The peer is set before the later steps because they may ask for it, and CurrentMediaType
        // answers with an empty type while there is none.
        SetPeer(peer);
        RETURN_IF_FAILED(SetMediaType(type));
        if (isConnector) {
            RETURN_IF_FAILED(peer->ReceiveConnection(this, &type));
            // Set only once the peer has agreed: a failing CompleteConnect must then disconnect
            // it, while a peer that refused is left alone.
            hasPeerAccepted = true;
        }
        return CompleteConnect(peer);
    });
    if (SUCCEEDED(result)) return S_OK;
    if (hasPeerAccepted) peer->Disconnect();
    // This also runs when the very first check failed, so BreakConnect must cope with steps that
    // never ran.
    DropConnection();
    return result;
}

HRESULT BasePin::CheckConnect(IPin* peer) {
    // Starting from our own direction means that a peer which succeeds without writing an answer
    // is refused.
    PIN_DIRECTION peerDirection = direction_;
    RETURN_IF_FAILED(peer->QueryDirection(&peerDirection));
    return peerDirection == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT BasePin::SetMediaType(const AM_MEDIA_TYPE& type) {
    // The copy may throw, which leaves type_ as it was. Being declared before the lock, it also
    // frees the old type after the lock is released.
    MediaType copy(type);
    std::lock_guard hold(connectionLock_);
    std::swap(type_, copy);
    return S_OK;
}

HRESULT BasePin::Disconnect() {
    std::lock_guard hold(filter_.FilterLock());
    if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
    if (!IsConnected()) return S_FALSE;
    DropConnection();
    return S_OK;
}

void BasePin::DropConnection() noexcept {
    // BreakConnect comes first, so that an override can still reach the peer.
    GuardQuietly([&] { BreakConnect(); });
    SetPeer(nullptr);
}

// The old peer is released outside the lock.
void BasePin::SetPeer(ComPtr<IPin> peer) {
    std::lock_guard hold(connectionLock_);
    peer_.Swap(peer);
}

ComPtr<IPin> BasePin::Peer() const {
    std::lock_guard hold(connectionLock_);
    return peer_;
}

MediaType BasePin::CurrentMediaType() const {
    std::lock_guard hold(connectionLock_);
    // Disconnecting leaves type_ in place, so the peer decides whether it still means anything.
    return peer_ ? type_ : MediaType();
}

HRESULT BasePin::ConnectedTo(IPin** peer) {
    if (!peer) return E_POINTER;
    *peer = Peer().Detach();
    return *peer ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT BasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    *type = {};
    // Copying the format block may throw; the caller's structure is already zeroed by then.
    return Guard([&] {
        *type = CurrentMediaType().Detach();
        return IsConnected() ? S_OK : VFW_E_NOT_CONNECTED;
    });
}

HRESULT BasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    // The caller receives this reference with pFilter and must release it.
    filter_.AddRef();
    info->pFilter = &filter_;
    info->dir = direction_;
    CopyTruncated(name_, info->achName, MAX_PIN_NAME);
    return S_OK;
}

HRESULT BasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = direction_;
    return S_OK;
}

HRESULT BasePin::QueryId(LPWSTR* id) {
    // The name doubles as the id. The copy comes from the COM task allocator and the caller frees
    // it.
    return id ? SHStrDupW(name_.c_str(), id) : E_POINTER;
}

HRESULT BasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    // Every outcome but S_OK, an exception included, becomes S_FALSE.
    return Guard([&] { return CheckMediaType(*type); }) == S_OK ? S_OK : S_FALSE;
}

HRESULT BasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    return CreateMediaTypeEnumerator(*this, types);
}

}  // namespace Pelora
