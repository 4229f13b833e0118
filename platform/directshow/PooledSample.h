/*
 * A media sample whose buffer and size are fixed at construction, while everything a sender may
 * mark on it sits in one struct that can be wiped as a whole, so a reused buffer carries nothing
 * over from its last use. The reference count is atomic, but the marks have no lock of their own.
 */
#pragma once

#include "platform/directshow/MediaType.h"

#include <optional>

namespace Pelora {

// One buffer of an allocator, which owns the object and its bytes. While anyone holds it, it keeps the
// allocator alive; the last Release wipes its stamps and gives it back.
class PooledSample final : public IMediaSample {
public:
    PooledSample(IMemAllocator& allocator, BYTE* bytes, LONG size)
        : allocator_(allocator), bytes_(bytes), size_(size) {}

    STDMETHODIMP QueryInterface(REFIID id, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** bytes) override;
    STDMETHODIMP_(LONG) GetSize() override { return size_; }
    // Until a length is set, the whole buffer counts as data: one of 4096 bytes reports 4096, and
    // reports 0 only if 0 was set.
    STDMETHODIMP_(LONG) GetActualDataLength() override { return stamps_.length.value_or(size_); }
    STDMETHODIMP SetActualDataLength(LONG length) override;

    STDMETHODIMP GetTime(REFERENCE_TIME* startHns, REFERENCE_TIME* endHns) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* startHns, REFERENCE_TIME* endHns) override;
    STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* end) override;
    STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* end) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override;

    // S_FALSE is a success code too, so a caller must compare with S_OK; SUCCEEDED would hold for
    // both answers.
    STDMETHODIMP IsSyncPoint() override { return stamps_.isSyncPoint ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL isSet) override { return SetFlag(stamps_.isSyncPoint, isSet); }
    STDMETHODIMP IsPreroll() override { return stamps_.isPreroll ? S_OK : S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL isSet) override { return SetFlag(stamps_.isPreroll, isSet); }
    STDMETHODIMP IsDiscontinuity() override { return stamps_.isDiscontinuity ? S_OK : S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL isSet) override { return SetFlag(stamps_.isDiscontinuity, isSet); }

private:
    struct Stamps {
        std::optional<LONG> length;
        // Empty means not set, which differs from 0, a valid start. A start can be held without an
        // end.
        std::optional<REFERENCE_TIME> startHns, endHns;
        std::optional<std::pair<LONGLONG, LONGLONG>> mediaTimes;
        std::optional<MediaType> newType;
        bool isSyncPoint = false, isPreroll = false, isDiscontinuity = false;
    };

    static HRESULT SetFlag(bool& flag, BOOL isSet) {
        flag = isSet;
        return S_OK;
    }

    IMemAllocator& allocator_;
    BYTE* const bytes_;
    const LONG size_;
    // Starts at 0, not 1: a new sample belongs to nobody until someone calls AddRef.
    std::atomic<ULONG> references_ = 0;
    Stamps stamps_;
};

}  // namespace Pelora
