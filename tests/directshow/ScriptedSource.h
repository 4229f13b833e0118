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
    class Pin final : public BaseOutputPin {
    public:
        Pin(BaseFilter& filter, std::vector<MediaType> offers)
            : BaseOutputPin(filter, L"Out"), offers_(std::move(offers)) {}

        STDMETHODIMP Notify(IBaseFilter*, Quality quality) override;
        HRESULT GetMediaType(int position, MediaType& type) override;
        HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }

        std::atomic<int64_t> reportedLateHns = -1;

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
