#pragma once

#include "platform/directshow/BaseFilter.h"
#include "platform/directshow/BaseOutputPin.h"
#include "platform/directshow/WithInterfaces.h"
#include "tests/support/Files.h"

#include <optional>

namespace Pelora::Testing {

// 25 frames a second, with a VIDEOINFOHEADER or, given a picture shape, a VIDEOINFOHEADER2.
MediaType MakeVideoType(const GUID& subtype, int width, int height, int bitCount = 32,
                        std::optional<SIZE> pictureShape = {});

struct ScriptedSample {
    Bytes data = {1};
    std::optional<int64_t> startHns;
    int64_t durationHns = 400'000;
    bool isPreroll = false;
    std::optional<MediaType> newType;
};

// A source filter whose samples the test pushes itself, on whichever thread it likes.
class ScriptedSource : public BaseFilter {
public:
    // Its seeking tells the duration alone, once the test has given one: until then it is unknown, as for a
    // stream that is still arriving.
    class Pin final : public WithInterfaces<BaseOutputPin, IMediaSeeking> {
    public:
        Pin(BaseFilter& filter, std::vector<MediaType> offers)
            : WithInterfaces(filter, L"Out"), offers_(std::move(offers)) {}

        STDMETHODIMP Notify(IBaseFilter*, Quality quality) override;
        HRESULT GetMediaType(int position, MediaType& type) override;
        HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }

        STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
        STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
        STDMETHODIMP IsFormatSupported(const GUID* format) override;
        STDMETHODIMP QueryPreferredFormat(GUID* format) override;
        STDMETHODIMP GetTimeFormat(GUID* format) override;
        STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
        STDMETHODIMP SetTimeFormat(const GUID* format) override;
        STDMETHODIMP GetDuration(LONGLONG* durationHns) override;
        STDMETHODIMP GetStopPosition(LONGLONG* stopHns) override;
        STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
        STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override {
            return E_NOTIMPL;
        }
        STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
        STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
        STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
        STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
        STDMETHODIMP GetRate(double* rate) override;
        STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

        std::atomic<int64_t> reportedLateHns = -1;
        std::atomic<int64_t> durationHns = 0;  // 0 while unknown

    private:
        HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& properties) override;

        const std::vector<MediaType> offers_;
    };

    explicit ScriptedSource(std::vector<MediaType> offers)
        : BaseFilter(GUID_NULL), pin_(*this, std::move(offers)) {}

    int GetPinCount() override { return 1; }
    BasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }
    Pin& Output() { return pin_; }

    // Blocks for as long as the receiver holds on to the sample.
    HRESULT Push(const ScriptedSample& script);

private:
    Pin pin_;
};

}  // namespace Pelora::Testing
