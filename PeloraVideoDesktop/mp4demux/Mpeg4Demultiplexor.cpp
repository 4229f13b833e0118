/*
 * Turns the tracks found when the input pin connects into output pins, and carries each seek to
 * the pins that are connected. The pin list changes under the filter lock. A seek takes seekLock_
 * first, copies the list of connected pins, and then talks to them without holding the filter
 * lock.
 */
#include "PeloraVideoDesktop/mp4demux/Mpeg4Demultiplexor.h"

#include "PeloraVideoDesktop/mp4demux/Mp4Presentation.h"

namespace Quen::Mp4 {

ComPtr<IBaseFilter> Mpeg4Demultiplexor::CreateInstance() noexcept {
    return Pelora::QueryAs<IBaseFilter>(Pelora::MakeCom<Mpeg4Demultiplexor>());
}

Mpeg4Demultiplexor::Mpeg4Demultiplexor() : WithInterfaces(kClassId), inputPin_(*this) {}

HRESULT Mpeg4Demultiplexor::GetSkippedTrackCount(int32_t* count) {
    if (!count) return E_POINTER;
    *count = skippedTrackCount_;
    return S_OK;
}

int Mpeg4Demultiplexor::GetPinCount() {
    return static_cast<int>(outputPins_.size()) + 1;
}

Pelora::BasePin* Mpeg4Demultiplexor::GetPin(int index) {
    if (index == 0) return &inputPin_;
    // Output pins are numbered from 1, after the input pin: with two tracks the count is 3, and
    // index 2 is outputPins_[1].
    return index > 0 && index < GetPinCount() ? outputPins_[index - 1].get() : nullptr;
}

HRESULT Mpeg4Demultiplexor::CompleteLoad(IPin* upstream) {
    ComPtr<IAsyncReader> reader;
    RETURN_IF_FAILED(upstream->QueryInterface(IID_PPV_ARGS(&reader)));
    const Mp4Presentation presentation(inputPin_);
    // Stored before the check for tracks, so the count can also be read after a load that found no
    // supported track.
    skippedTrackCount_ = presentation.SkippedTrackCount();
    if (presentation.Tracks().empty()) return VFW_E_TYPE_NOT_ACCEPTED;

    for (const std::shared_ptr<const Mp4Track>& track : presentation.Tracks())
        outputPins_.push_back(std::make_unique<DemuxOutputPin>(*this, track, presentation.Duration()));
    NotePinsChanged();
    return S_OK;
}

void Mpeg4Demultiplexor::RemoveOutputPins() {
    // The list is emptied first, so a call that comes back during a disconnection already finds
    // the input pin alone.
    for (std::unique_ptr<DemuxOutputPin>& pin : std::exchange(outputPins_, {})) {
        // In DirectShow, Disconnect acts on one end of a connection, so both ends are told.
        if (const ComPtr<IPin> peer = pin->Peer()) peer->Disconnect();
        pin->Disconnect();
        // Without this the removed pin would keep its claim, and no other pin could act on seeks.
        seekState_.GiveUpSeeking(*pin);
        RetirePin(std::move(pin));
    }
}

std::vector<DemuxOutputPin*> Mpeg4Demultiplexor::ConnectedOutputPins() {
    std::lock_guard hold(FilterLock());
    std::vector<DemuxOutputPin*> pins;
    for (const std::unique_ptr<DemuxOutputPin>& pin : outputPins_) {
        if (pin->IsConnected()) pins.push_back(pin.get());
    }
    return pins;
}

const DemuxOutputPin* Mpeg4Demultiplexor::ChooseKeyPin(
    const std::vector<DemuxOutputPin*>& connectedPins) const {
    if (const DemuxOutputPin* const seekingPin = seekState_.SeekingPin()) return seekingPin;
    for (const DemuxOutputPin* pin : connectedPins) {
        if (pin->Track().Format().IsVideo()) return pin;
    }
    return connectedPins.empty() ? nullptr : connectedPins.front();
}

int64_t Mpeg4Demultiplexor::Seek(Segment segment, bool toKeyFrame) {
    std::lock_guard hold(seekLock_);
    const std::vector<DemuxOutputPin*> pins = ConnectedOutputPins();
    // The snapped start goes to every pin, so that all streams begin at the same time.
    if (const DemuxOutputPin* const keyPin = toKeyFrame ? ChooseKeyPin(pins) : nullptr)
        segment.startHns = keyPin->Track().SnapToSyncSample(segment.startHns);
    {
        // A change of state comes wholly before this, or finds the new segment.
        std::lock_guard holdState(FilterLock());
        seekState_.SetSegment(segment);
        if (State() == State_Stopped) return segment.startHns;
    }

    // The flush releases threads that wait downstream, so that they can be held.
    for (DemuxOutputPin* pin : pins) pin->DeliverBeginFlush();
    for (DemuxOutputPin* pin : pins) pin->Thread().Hold();
    // The flush ends once no thread delivers, so no old sample can follow it, and before Restart,
    // so no new sample is lost in it.
    for (DemuxOutputPin* pin : pins) pin->DeliverEndFlush();
    for (DemuxOutputPin* pin : pins) pin->Thread().Restart(segment);
    return segment.startHns;
}

}  // namespace Quen::Mp4
