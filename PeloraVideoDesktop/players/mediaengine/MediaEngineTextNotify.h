/*
 * Declares the listener that turns timed text callbacks into flags and text for polling. Added or
 * removed tracks and cue events are recorded, while the other callbacks do nothing.
 */
#pragma once

#include "platform/TimedText.h"

#include <mutex>
#include <string>

namespace Quen::Win8MediaFoundationEngine {

// Collects, on the engine's threads, what has happened to the timed text since the last update.
class MediaEngineTextNotify final : public Pelora::ComObject<IMFTimedTextNotify> {
public:
    struct Changes {
        bool haveTracksChanged = false;
        bool hasCueChanged = false;
        // Empty together with hasCueChanged means that there is no text to show.
        std::wstring cueText;
    };

    // Resets the record as it is handed over, so a change is reported once.
    Changes TakeChanges();

    void TrackAdded(DWORD) override { NoteTracksChanged(); }
    void TrackRemoved(DWORD) override { NoteTracksChanged(); }
    void TrackSelected(DWORD, BOOL) override {}
    void TrackReadyStateChanged(DWORD) override {}
    void Error(MF_TIMED_TEXT_ERROR_CODE, HRESULT, DWORD) override {}
    void Cue(MF_TIMED_TEXT_CUE_EVENT event, double currentTime, IMFTimedTextCue* cue) override;
    void Reset() override {}

private:
    void NoteTracksChanged();

    std::mutex mutex_;
    Changes changes_;
};

}  // namespace Quen::Win8MediaFoundationEngine
