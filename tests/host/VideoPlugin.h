#pragma once

#include "include/PeloraVideo.h"
#include "tests/host/PlaybackPlugin.h"

#include <functional>
#include <vector>

namespace Pelora::Testing {

enum class PlayerKind { Hardware, Software, DirectShow };

struct OpenOptions {
    PlayerKind kind = PlayerKind::Hardware;
    AudioOutputMode audioOutput = AudioOutputMode::System;
    bool mipmaps = false;
    bool alphaHint = false;
    bool realTime = false;
    bool tenBit = false;
    bool hapAndNotchLC = false;  // with the plugin's own QuickTime parser
    const wchar_t* audioDeviceName = nullptr;
    int32_t hostSampleRate = 48000;
    std::vector<const wchar_t*> preferredFilters;
    int32_t audioChannelMode = 30;
    std::function<void(PlayerHandle)> beforeOpen;  // for the settings that must precede the open
};

// PeloraVideo.dll, from UnityPluginLoad and Init to Deinit and UnityPluginUnload. The thread that
// makes it is the game thread.
class VideoPlugin : public PlaybackPlugin {
public:
    struct Options {
        bool callsInit = true;
        bool linearColour = false;
    };

    explicit VideoPlugin(EngineHost& host) : VideoPlugin(host, Options()) {}
    VideoPlugin(EngineHost& host, Options options);
    ~VideoPlugin();

    // BeginOpenSource with those options.
    PlayerHandle Create(const OpenOptions& options) const;
    // The path is one of the Linux side. Null when the open fails at once.
    PlayerHandle Open(const std::string& path, const OpenOptions& options = {}) const;

    // One frame of the engine: Update, EndUpdate and the render events.
    void RunFrame(PlayerHandle player) const;
    // Runs frames until the condition holds; false when it never does.
    [[nodiscard]] bool RunUntil(PlayerHandle player, const std::function<bool()>& condition) const;

    // What the engine would sample now, the right way up; empty without a texture.
    Image ReadPicture(PlayerHandle player) const;

    PELORA_BIND(Init);
    PELORA_BIND(Deinit);
    PELORA_BIND(BeginOpenSource);
    PELORA_BIND(EndOpenSource);
    PELORA_BIND(OpenSourceFromBuffer);
    PELORA_BIND(StartOpenSourceFromBuffer);
    PELORA_BIND(AddChunkToSourceBuffer);
    PELORA_BIND(EndOpenSourceFromBuffer);
    PELORA_BIND(CloseSource);
    PELORA_BIND(SetStereoDetectEnabled);
    PELORA_BIND(SetTextTrackSupportEnabled);
    PELORA_BIND(SetFacebookAudio360SupportEnabled);
    PELORA_BIND(SetHapNotchLCEnabled);
    PELORA_BIND(SetCustomMovParserEnabled);
    PELORA_BIND(SetAudioDelayEnabled);
    PELORA_BIND(SetDecoderHints);
    PELORA_BIND(SetFrameBufferingEnabled);
    PELORA_BIND(EndUpdate);
    PELORA_BIND(SetMuted);
    PELORA_BIND(SetVolume);
    PELORA_BIND(SetBalance);
    PELORA_BIND(GetCurrentTime);
    PELORA_BIND(SetCurrentTime);
    PELORA_BIND(GetBufferingProgress);
    PELORA_BIND(HasVideo);
    PELORA_BIND(HasAudio);
    PELORA_BIND(HasMetaData);
    PELORA_BIND(CanPlay);
    PELORA_BIND(IsPlaying);
    PELORA_BIND(IsSeeking);
    PELORA_BIND(IsFinished);
    PELORA_BIND(IsBuffering);
    PELORA_BIND(IsPlaybackStalled);
    PELORA_BIND(GetWidth);
    PELORA_BIND(GetHeight);
    PELORA_BIND(GetFrameRate);
    PELORA_BIND(GetPlayerDescription);
    PELORA_BIND(GetLastExtendedErrorCode);
    PELORA_BIND(GetPlayerState);
    PELORA_BIND(GetAssetInfo);
    PELORA_BIND(GetDecoderPerformance);
    PELORA_BIND(GetTexturePointer);
    PELORA_BIND(GetTexturePointers);
    PELORA_BIND(GetTextureFormat);
    PELORA_BIND(IsTextureTopDown);
    PELORA_BIND(IsTextureSampleLinear);
    PELORA_BIND(GetTextureFrameCount);
    PELORA_BIND(GetTextureTimeStamp);
    PELORA_BIND(GetTexturePixelAspectRatio);
    PELORA_BIND(LockTextureFrame);
    PELORA_BIND(UnlockTextureFrame);
    PELORA_BIND(ReleaseTextureFrame);
    PELORA_BIND(GetBufferedFramesState);
    PELORA_BIND(FlushFrameBuffering);
    PELORA_BIND(StartExtractFrame);
    PELORA_BIND(WaitForExtract);
    PELORA_BIND(GrabAudio);
    PELORA_BIND(GetAudioBufferedSampleCount);
    PELORA_BIND(GetAudioChannelCount);
    PELORA_BIND(GetAudioChannelMask);
    PELORA_BIND(SetHeadOrientation);
    PELORA_BIND(SetAudioChannelMode);
    PELORA_BIND(SetAudioFocusEnabled);
    PELORA_BIND(SetAudioFocusProps);
    PELORA_BIND(SetAudioFocusRotation);
};

}  // namespace Pelora::Testing
