#pragma once

#include "PeloraVideoDesktop/players/mediaengine/MediaEngineTextNotify.h"
#include "platform/TrackInfo.h"

namespace Quen::Win8MediaFoundationEngine {

// The timed text of a media engine. Until it is connected, it has no tracks and no cues.
class TextTracks {
public:
    // Does nothing where the engine offers no timed text, as before Windows 10.
    void Connect(IUnknown* engine);

    int32_t Count() const;
    bool GetInfo(int32_t index, Pelora::TrackInfo& info) const;
    // Makes that track the only active one; a negative id switches all off.
    bool Select(int32_t id);

    // The three answers below stay as they are from one update to the next.
    void Update();
    bool HaveTracksChanged() const { return haveTracksChanged_; }
    bool HasCueChanged() const { return hasCueChanged_; }
    const wchar_t* CurrentCue() const { return cueText_.empty() ? nullptr : cueText_.c_str(); }

private:
    ComPtr<IMFTimedTextTrackList> GetList() const;

    ComPtr<IMFTimedText> timedText_;
    ComPtr<MediaEngineTextNotify> notify_;
    bool haveTracksChanged_ = false;
    bool hasCueChanged_ = false;
    std::wstring cueText_;
};

}  // namespace Quen::Win8MediaFoundationEngine
