#pragma once

#include "include/PeloraVideoWinRT.h"
#include "tests/host/PlaybackPlugin.h"
#include "tests/standins/winrt/RuntimeStandIn.h"

namespace Pelora::Testing {

// PeloraVideoWinRT.dll over the Windows Runtime stand-in, from UnityPluginLoad to UnityPluginUnload.
class WinRTPlugin : public PlaybackPlugin {
public:
    struct Frame {
        void* texture = nullptr;
        void* secondTexture = nullptr;
        int64_t count = 0;
        int32_t width = 0;
        int32_t height = 0;
    };

    explicit WinRTPlugin(EngineHost& host);
    ~WinRTPlugin();

    // One frame of the engine: Update and the render events.
    void RunFrame(PlayerHandle player) const;
    // Runs frames until the condition holds; false when it never does.
    [[nodiscard]] bool RunUntil(PlayerHandle player, const std::function<bool()>& condition) const;

    std::optional<Frame> LatestFrame(PlayerHandle player) const;

    // The HTTP stream that the plugin makes for that file, which the stand-in then leaves to the
    // caller. Null when the open fails; the error that it reports, once, is given to the caller too.
    ComPtr<IRandomAccessStream> OpenStream(PlayerHandle player, const std::wstring& url,
                                           const wchar_t* headers, PlayerErrorCode* error = nullptr) const;

    RuntimeStandIn& runtime = InstallRuntimeStandIn();

    PELORA_BIND(OnRenderEvent_BeginRender);
    PELORA_BIND(OnRenderEvent_EndRender);
    PELORA_BIND(OnRenderEvent_FreeTextures);
    PELORA_BIND(DebugValues);
    PELORA_BIND(CreatePlayer);
    PELORA_BIND(DestroyPlayer);
    PELORA_BIND(OpenMedia);
    PELORA_BIND(CloseMedia);
    PELORA_BIND(SetNextAuthData);
    PELORA_BIND(Seek);
    PELORA_BIND(SetLiveOffset);
    PELORA_BIND(GetPlaybackState);
    PELORA_BIND(GetCurrentPosition);
    PELORA_BIND(GetCurrentDateTimeSecondsSince1970);
    PELORA_BIND(IsLooping);
    PELORA_BIND(SetAudioVolume);
    PELORA_BIND(GetAudioVolume);
    PELORA_BIND(SetAudioBalance);
    PELORA_BIND(GetAudioBalance);
    PELORA_BIND(SetAudioMuted);
    PELORA_BIND(IsAudioMuted);
    PELORA_BIND(GetLatestFrame);
    PELORA_BIND(GetActiveVideoTrackInfo);
    PELORA_BIND(GetActiveAudioTrackInfo);
};

}  // namespace Pelora::Testing
