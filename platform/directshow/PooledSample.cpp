/*
 * Implements a media sample that goes back to its allocator when the last reference is released,
 * and may be handed out again later. Its count therefore can rise from 0 more than once. The
 * stamps hold what belongs to a single use, and Release clears them in between.
 */
#include "platform/directshow/PooledSample.h"

namespace Pelora {

HRESULT PooledSample::QueryInterface(REFIID id, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (id != __uuidof(IUnknown) && id != __uuidof(IMediaSample)) return E_NOINTERFACE;
    *out = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
}

ULONG PooledSample::AddRef() {
    const ULONG count = ++references_;
    // The first reference of each use also holds the allocator; the last Release gives that up.
    if (count == 1) allocator_.AddRef();
    return count;
}

ULONG PooledSample::Release() {
    if (const ULONG remaining = --references_; remaining != 0) return remaining;
    // Must happen before ReleaseBuffer, after which the sample may already be in use again.
    stamps_ = {};
    // Taken beforehand because the member cannot be read once the sample may be gone.
    IMemAllocator& allocator = allocator_;
    allocator.ReleaseBuffer(this);  // may destroy this object
    allocator.Release();
    return 0;
}

HRESULT PooledSample::GetPointer(BYTE** bytes) {
    if (!bytes) return E_POINTER;
    *bytes = bytes_;
    return S_OK;
}

HRESULT PooledSample::SetActualDataLength(LONG length) {
    // Zero is allowed. A refused length leaves the earlier one in place.
    if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
    stamps_.length = length;
    return S_OK;
}

HRESULT PooledSample::GetTime(REFERENCE_TIME* startHns, REFERENCE_TIME* endHns) {
    if (!startHns || !endHns) return E_POINTER;
    if (!stamps_.startHns) return VFW_E_SAMPLE_TIME_NOT_SET;
    *startHns = *stamps_.startHns;
    *endHns = stamps_.endHns ? *stamps_.endHns : *startHns + 1;
    // A start of 500 without a stop gives an end of 501, and the result tells the caller that this
    // end is not a real one.
    return stamps_.endHns ? S_OK : VFW_S_NO_STOP_TIME;
}

HRESULT PooledSample::SetTime(REFERENCE_TIME* startHns, REFERENCE_TIME* endHns) {
    // A null pointer clears that time. A stop without a start is kept, but GetTime then reports no
    // time.
    stamps_.startHns = startHns ? std::optional(*startHns) : std::nullopt;
    stamps_.endHns = endHns ? std::optional(*endHns) : std::nullopt;
    return S_OK;
}

HRESULT PooledSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
    if (!start || !end) return E_POINTER;
    if (!stamps_.mediaTimes) return VFW_E_MEDIA_TIME_NOT_SET;
    std::tie(*start, *end) = *stamps_.mediaTimes;
    return S_OK;
}

HRESULT PooledSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
    // A null start clears both times, whatever the end is.
    if (start && !end) return E_POINTER;
    stamps_.mediaTimes = start ? std::optional(std::pair(*start, *end)) : std::nullopt;
    return S_OK;
}

HRESULT PooledSample::GetMediaType(AM_MEDIA_TYPE** type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    // S_FALSE means that the type has not changed since the previous sample.
    if (!stamps_.newType) return S_FALSE;
    // The caller gets a copy to free, and the sample keeps its own.
    return Guard([&] {
        *type = MediaType(*stamps_.newType).DetachAllocated();
        return S_OK;
    });
}

HRESULT PooledSample::SetMediaType(AM_MEDIA_TYPE* type) {
    // Cleared first, so that a failed copy leaves no type rather than the previous one.
    stamps_.newType.reset();
    if (!type) return S_OK;
    return Guard([&] {
        stamps_.newType.emplace(*type);
        return S_OK;
    });
}

}  // namespace Pelora
