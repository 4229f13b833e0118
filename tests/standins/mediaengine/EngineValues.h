/*
 * Read-only answers: both classes copy their values at construction and refuse the calls that
 * would change them with E_NOTIMPL, so what a caller holds is a snapshot that stays as it was.
 */
#pragma once

// The small objects that the engine hands out.

#include "tests/standins/mediaengine/EngineState.h"

#include <algorithm>

namespace Pelora::Testing {

class MediaTimeRanges final : public ComObject<IMFMediaTimeRange> {
public:
    explicit MediaTimeRanges(std::vector<SecondsRange> ranges) : ranges_(std::move(ranges)) {}

    STDMETHODIMP_(DWORD) GetLength() override { return ranges_.size(); }
    STDMETHODIMP GetStart(DWORD index, double* start) override {
        return Read(index, &SecondsRange::start, start);
    }
    STDMETHODIMP GetEnd(DWORD index, double* end) override { return Read(index, &SecondsRange::end, end); }
    STDMETHODIMP AddRange(double, double) override { return E_NOTIMPL; }
    STDMETHODIMP Clear() override { return E_NOTIMPL; }

    // Both bounds count: with one range from 2 to 5, the times 2 and 5 are contained and 5.1 is
    // not.
    STDMETHODIMP_(BOOL) ContainsTime(double time) override {
        return std::ranges::any_of(
            ranges_, [&](SecondsRange range) { return time >= range.start && time <= range.end; });
    }

private:
    // The member pointer picks the bound, so both getters share one index check. With two ranges,
    // index 2 gives E_INVALIDARG and leaves the output unwritten.
    HRESULT Read(DWORD index, double SecondsRange::* bound, double* seconds) const {
        if (index >= ranges_.size()) return E_INVALIDARG;
        *seconds = ranges_[index].*bound;
        return S_OK;
    }

    const std::vector<SecondsRange> ranges_;
};

class MediaError final : public ComObject<IMFMediaError> {
public:
    MediaError(MF_MEDIA_ENGINE_ERR code, HRESULT extendedCode) : code_(code), extendedCode_(extendedCode) {}

    STDMETHODIMP_(USHORT) GetErrorCode() override { return code_; }
    // The stored failure is itself the return value, so a failing result here does not mean that
    // the call went wrong.
    STDMETHODIMP GetExtendedErrorCode() override { return extendedCode_; }
    STDMETHODIMP SetErrorCode(MF_MEDIA_ENGINE_ERR) override { return E_NOTIMPL; }
    STDMETHODIMP SetExtendedErrorCode(HRESULT) override { return E_NOTIMPL; }

private:
    const MF_MEDIA_ENGINE_ERR code_;
    const HRESULT extendedCode_;
};

}  // namespace Pelora::Testing
