#pragma once

#include "include/PeloraPlayback.h"
#include "platform/Win32.h"
#include "tests/host/EngineHost.h"

#include <set>
#include <string>

// Declares a member of the export's name and type, found in the DLL as the engine would find it.
#define PELORA_BIND(name) \
    decltype(&Exports::name) const name = reinterpret_cast<decltype(&Exports::name)>(Bind(#name))

namespace Pelora::Testing {

// A shipped playback DLL, loaded into the host, with the exports that both of them have. The derived
// class calls UnityPluginLoad and UnityPluginUnload, so that it can first put stand-ins underneath.
class PlaybackPlugin {
    // Before the exports, which are bound through them.
    EngineHost& host_;
    const HMODULE module_;
    std::set<std::string> boundNames_;

public:
    PlaybackPlugin(const PlaybackPlugin&) = delete;
    PlaybackPlugin& operator=(const PlaybackPlugin&) = delete;

    EngineHost& Host() const { return host_; }
    HMODULE Module() const { return module_; }
    const std::set<std::string>& BoundNames() const { return boundNames_; }

    // Runs the event on the render thread and waits for it.
    void Issue(RenderEvent event) const;

    PELORA_BIND(UnityPluginLoad);
    PELORA_BIND(UnityPluginUnload);
    PELORA_BIND(UnityRenderEvent);
    PELORA_BIND(GetRenderEventFunc);
    PELORA_BIND(GetPluginVersion);
    PELORA_BIND(Update);
    PELORA_BIND(Play);
    PELORA_BIND(Pause);
    PELORA_BIND(SetLooping);
    PELORA_BIND(SetPlaybackRate);
    PELORA_BIND(GetPlaybackRate);
    PELORA_BIND(GetDuration);
    PELORA_BIND(GetTimeRanges);
    PELORA_BIND(GetLastErrorCode);
    PELORA_BIND(GetStereoPacking);
    PELORA_BIND(GetTrackCount);
    PELORA_BIND(GetTrackInfo);
    PELORA_BIND(SetActiveTrack);
    PELORA_BIND(IsChangedTracks);
    PELORA_BIND(IsChangedTextCue);
    PELORA_BIND(GetCurrentTextCue);

protected:
    // Throws when the DLL, which lies beside the program, cannot be loaded.
    PlaybackPlugin(EngineHost& host, const wchar_t* fileName);
    ~PlaybackPlugin();

    // Throws when the export is missing.
    void* Bind(const char* name);
};

}  // namespace Pelora::Testing
