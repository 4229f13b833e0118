#include "tests/standins/mediaengine/EngineControl.h"

#include "platform/MediaTime.h"
#include "tests/standins/mediaengine/Misuse.h"

namespace Pelora::Testing {

void EngineControl::Settle() const {
    std::unique_lock hold(state_->mutex);
    const auto hasSettled = [&, wanted = state_->revision] {
        return state_->settledRevision >= wanted || state_->isShutDown;
    };
    RequireProperUse(state_->changed.wait_for(hold, std::chrono::seconds(60), hasSettled),
                     "a source or an effect never delivered the sample that is due");
}

void EngineControl::Apply(const std::function<void()>& change) const {
    {
        std::lock_guard hold(state_->mutex);
        change();
        state_->Touch();
    }
    Settle();
}

void EngineControl::AdvanceClock(double seconds) const {
    Settle();
    Apply([&] { state_->MoveClock(seconds); });
}

void EngineControl::Change(const std::function<void(EngineConditions&)>& change) const {
    Apply([&] { change(state_->conditions); });
}

void EngineControl::Starve() const {
    Apply([&] {
        state_->conditions.isStarved = true;
        state_->Raise(MF_MEDIA_ENGINE_EVENT_WAITING);
    });
}

void EngineControl::Fail(MF_MEDIA_ENGINE_ERR code, HRESULT extendedCode) const {
    Apply([&] { state_->Fail(code, extendedCode); });
}

void EngineControl::Raise(MF_MEDIA_ENGINE_EVENT event) const {
    Apply([&] { state_->Raise(event); });
}

void EngineControl::AddTextTrack(TextTrack track) const {
    state_->timedText->Add(std::move(track));
    Settle();
}

void EngineControl::RemoveTextTrack(DWORD trackId) const {
    state_->timedText->Remove(trackId);
    Settle();
}

int64_t EngineControl::FrameTimeHns() const {
    const VideoFrame frame = Frame();
    return frame ? frame.timeHns : kNoTime;
}

}  // namespace Pelora::Testing
