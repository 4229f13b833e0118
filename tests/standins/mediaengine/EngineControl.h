#pragma once

#include "tests/standins/mediaengine/EngineState.h"

namespace Pelora::Testing {

// A test's handle on one stand-in engine. It may be copied, used on any thread and kept after the
// engine is gone. Whatever changes something returns only once the engine has settled.
class EngineControl {
public:
    EngineControl() = default;
    explicit EngineControl(std::shared_ptr<EngineState> state) : state_(std::move(state)) {}

    // Waits until the engine has done all that it can: loads and seeks are complete, the frame of
    // the clock's position is due, the audio output is fed and the events have been delivered.
    void Settle() const;

    // Lets that much time pass. The position moves at the playback rate, and only while playing.
    void AdvanceClock(double seconds) const;
    void Change(const std::function<void(EngineConditions&)>& change) const;
    // Raises the waiting event; see EngineConditions::isStarved.
    void Starve() const;
    void Fail(MF_MEDIA_ENGINE_ERR code, HRESULT extendedCode) const;
    void Raise(MF_MEDIA_ENGINE_EVENT event) const;
    void AddTextTrack(TextTrack track) const;
    void RemoveTextTrack(DWORD trackId) const;

    EngineSettings Settings() const { return Read(&EngineState::settings); }
    // References of the test's own, which outlive the shutdown.
    EngineAttachments Attachments() const { return Read(&EngineState::attachments); }
    int64_t PositionHns() const { return Read(&EngineState::positionHns); }
    // The time of the frame that is due, kNoTime when there is none.
    int64_t FrameTimeHns() const;
    // Whether the owner has yet to tick for that frame.
    bool HasNewFrame() const { return Read(&EngineState::isDueFrameNew); }
    // That frame as it left the effects.
    VideoFrame Frame() const { return Read(&EngineState::dueFrame); }
    // How often the owner has asked for a new frame, whether there was one or not.
    int TickCount() const { return Read(&EngineState::tickCount); }
    int TransferCount() const { return Read(&EngineState::transferCount); }
    bool IsShutDown() const { return Read(&EngineState::isShutDown); }

    // The owner's commands since the last call, such as "Play", "Seek 1.5" and "SetVolume 0.5".
    std::vector<std::string> TakeCommands() const { return Take(&EngineState::commands); }
    std::vector<AudioPacket> TakeAudioOutput() const { return Take(&EngineState::audioOutput); }

private:
    template <class Value>
    Value Read(Value EngineState::* field) const {
        std::lock_guard hold(state_->mutex);
        return *state_.*field;
    }

    template <class Value>
    Value Take(Value EngineState::* field) const {
        std::lock_guard hold(state_->mutex);
        return std::exchange(*state_.*field, {});
    }

    void Apply(const std::function<void()>& change) const;

    std::shared_ptr<EngineState> state_;
};

}  // namespace Pelora::Testing
