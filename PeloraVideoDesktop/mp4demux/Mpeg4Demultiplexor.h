#pragma once

#include "PeloraVideoDesktop/mp4demux/DemuxInputPin.h"
#include "PeloraVideoDesktop/mp4demux/DemuxOutputPin.h"
#include "PeloraVideoDesktop/mp4demux/SeekState.h"
#include "platform/directshow/BaseFilter.h"

namespace Quen::Mp4 {

// Splits an MP4 or QuickTime file, read through IAsyncReader, into one stream for each supported track.
class Mpeg4Demultiplexor final : public Pelora::WithInterfaces<Pelora::BaseFilter, IDemuxFilter> {
public:
    static constexpr CLSID kClassId = {
        0x025BE2E4, 0x1787, 0x4DA4, {0xA5, 0x85, 0xC5, 0xB2, 0xB9, 0xEE, 0xB5, 0x7C}};

    // Null when memory runs out.
    static ComPtr<IBaseFilter> CreateInstance() noexcept;

    Mpeg4Demultiplexor();

    STDMETHODIMP GetSkippedTrackCount(int32_t* count) override;

    int GetPinCount() override;
    Pelora::BasePin* GetPin(int index) override;

    // The rest is for the filter's own pins. These two are called under the filter lock.
    HRESULT CompleteLoad(IPin* upstream);
    void RemoveOutputPins();

    // A pin lives as long as the filter, even after it was removed.
    std::vector<DemuxOutputPin*> ConnectedOutputPins();
    AtomReader& File() { return inputPin_; }
    SeekState& Seeking() { return seekState_; }

    // Ends the deliveries and starts them anew. Answers the start that was used.
    int64_t Seek(Segment segment, bool toKeyFrame);

private:
    const DemuxOutputPin* ChooseKeyPin(const std::vector<DemuxOutputPin*>& connectedPins) const;

    Pelora::CriticalSection seekLock_;  // one seek at a time; taken before the filter lock
    SeekState seekState_;
    std::atomic<int32_t> skippedTrackCount_ = 0;
    DemuxInputPin inputPin_;
    std::vector<std::unique_ptr<DemuxOutputPin>> outputPins_;  // guarded by the filter lock
};

}  // namespace Quen::Mp4
