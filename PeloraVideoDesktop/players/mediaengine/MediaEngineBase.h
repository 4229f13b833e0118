#pragma once

#include "PeloraVideoDesktop/hap/HapDecoderMFT.h"
#include "PeloraVideoDesktop/players/MediaPlayerBase.h"
#include "PeloraVideoDesktop/players/PlayerError.h"
#include "PeloraVideoDesktop/players/mediaengine/EngineStreams.h"
#include "PeloraVideoDesktop/players/mediaengine/MediaEngineNotify.h"
#include "PeloraVideoDesktop/players/mediaengine/TextTracks.h"
#include "PeloraVideoDesktop/transforms/AudioDelayMFT.h"
#include "PeloraVideoDesktop/transforms/AudioGrabberMFT.h"
#include "PeloraVideoDesktop/transforms/AudioTbeMFT.h"
#include "PeloraVideoDesktop/transforms/StripStereoMFT.h"
#include "platform/Lock.h"
#include "platform/MediaTime.h"

namespace Quen::Win8MediaFoundationEngine {

struct alignas(8) VideoSize {
    bool operator==(const VideoSize&) const = default;
    bool IsEmpty() const { return width <= 0 || height <= 0; }

    int32_t width = 0;
    int32_t height = 0;
};

// What the hardware and the software player have in common: everything but the way of a frame into
// a texture. The media engine opens, decodes and plays on its own threads; this asks and records.
//
// The player lock guards what is not atomic. The engine's events never take it, because the engine
// is called with it held.
class MediaEngineBase : public MediaPlayerBase, MediaEngineNotifyCallback {
public:
    // MediaEngineBase.cpp: the engine's life, its events and the update.
    bool OpenSource(const wchar_t* path) override;
    void Close() override;
    void Update() override;
    void ExtractFrame() override;
    PlayerErrorCode GetLastErrorCode() override { return error_.Take(); }
    int32_t GetLastExtendedErrorCode() override { return error_.ExtendedCode(); }
    void SetMipmapsEnabled(bool enabled) override { hasMips_ = enabled; }
    void SetRealTimeModeEnabled(bool enabled) override { options_.realTimeMode = enabled; }

    bool CanPlay() override { return canPlay_; }
    bool HasVideo() override;
    bool HasAudio() override { return engine_ && engine_->HasAudio(); }
    bool HasMetaData() override;
    int32_t GetWidth() override { return size_.load().width; }
    int32_t GetHeight() override { return size_.load().height; }
    float GetFrameRate() override { return media_.frameRate; }

    bool IsTextureTopDown() override { return true; }
    bool IsTextureSampleLinear() override { return false; }
    int32_t GetTextureFrameCount() override { return textureFrameCount_; }
    int64_t GetTextureTimeStamp() override;
    float GetTexturePixelAspectRatio() override;

    // MediaEngineTransport.cpp
    void Play() override;
    void Pause() override;
    void SetLooping(bool looping) override;
    void SetMuted(bool muted) override;
    void SetVolume(float volume) override;
    void SetBalance(float balance) override;
    void SetPlaybackRate(float rate) override;
    float GetPlaybackRate() override;
    double GetDuration() override;
    double GetCurrentTime() override;
    void SetCurrentTime(double seconds, bool fast) override;
    void EndUpdate() override;
    bool IsPlaying() override { return isPlaying_; }
    bool IsPlaybackStalled() override { return isStalled_; }
    bool IsSeeking() override;
    bool IsFinished() override { return engine_ && engine_->IsEnded(); }
    bool IsBuffering() override;
    float GetBufferingProgress() override;
    int32_t GetTimeRanges(TimeRange* ranges, int32_t capacity, TimeRangeKind kind) override;

    // MediaEngineTracks.cpp
    void SetTextTrackSupportEnabled(bool enabled) override { options_.textTracks = enabled; }
    bool IsChangedTracks(TrackType type) override;
    int32_t GetTrackCount(TrackType type) override;
    bool GetTrackInfo(TrackType type, int32_t index, TrackInfo& info) override;
    bool SetActiveTrack(TrackType type, int32_t index) override;
    bool IsChangedTextCue() override { return textTracks_.HasCueChanged(); }
    const wchar_t* GetCurrentTextCue() override { return textTracks_.CurrentCue(); }

    // MediaEngineEffects.cpp: the transforms that the player inserts into the engine.
    void SetHapNotchLCEnabled(bool enabled) override { options_.hapAndNotchLC = enabled; }
    void SetStereoDetectEnabled(bool enabled) override { options_.stereoDetection = enabled; }
    void SetFacebookAudio360SupportEnabled(bool enabled) override { options_.audio360 = enabled; }
    void SetAudioDelayEnabled(bool enabled, bool automatic, double seconds) override;
    void SetAudioOutput(AudioOutputMode mode, int32_t hostSampleRate) override;
    void SetAudioOutputDeviceName(const wchar_t* name) override;
    int32_t GrabAudio(float* buffer, int32_t sampleCount, int32_t channelCount) override;
    int32_t GetAudioBufferedSampleCount() override;
    int32_t GetAudioChannelCount() override;
    int32_t GetAudioChannelMask() override;
    void SetHeadOrientation(float x, float y, float z, float w) override;
    void SetAudioChannelMode(int32_t mode) override;
    void SetAudioFocusEnabled(bool enabled) override;
    void SetAudioFocusProps(float offFocusLevel, float focusWidth) override;
    void SetAudioFocusRotation(float x, float y, float z, float w) override;
    StereoPacking GetStereoPacking() override;
    void SetDecoderHints(int32_t decodeThreadCount, int32_t queuedFrameLimit) override;
    bool GetDecoderPerformance(int32_t& decoding, int32_t& waiting, int32_t& dropped) override;

protected:
    virtual bool CreateAudioDelayTransform(const wchar_t* path);
    // Each player calls CreateEngineWith, with the attributes that its way of transferring needs.
    virtual bool CreateMediaEngine() = 0;
    // The end of every update once the media can play, under the player lock.
    virtual void UpdateFrame() = 0;
    // The size has just been read with the metadata, under the player lock.
    virtual void OnVideoSizeRead() {}

    bool CreateEngineWith(IMFAttributes* attributes, DXGI_FORMAT outputFormat);
    // A player can be opened again; the options that came with the new open stay.
    void CloseBeforeOpen();
    void ApplyPendingSeek();

    // The time of the frame that the engine shows, when it is not the one transferred last.
    std::optional<int64_t> PollNewFrame();
    // Makes the frame that the engine shows count as transferred, so that a picture carried over
    // from the old size stays until the engine has a newer one.
    void SkipCurrentFrame();
    // Into a Direct3D 11 texture or a WIC bitmap; the frame's time becomes the presentation time.
    bool TransferFrame(IUnknown* target, VideoSize targetSize, int64_t timeHns);
    // Makes a size that the engine has announced the current one. True when that was a change.
    bool AdoptPendingSize();

    bool IsDelayAutomatic() const { return options_.isDelayAutomatic; }
    void SetAudioDelay(int64_t delayHns) { effects_.delay->SetDelay(delayHns); }

    Pelora::CriticalSection lock_;
    ComPtr<IMFMediaEngine> engine_;
    ComPtr<IMFMediaEngineEx> extendedEngine_;
    // Taken from the decoder transform at each update. Holding it keeps the texture that the engine
    // was handed alive when the transform replaces its sink.
    std::shared_ptr<VideoTransforms::IVideoSinkFromMFT> hapSink_;
    int64_t presentationTimeHns_ = Pelora::kNoTime;
    std::atomic<VideoSize> size_;  // of the textures
    std::atomic<bool> hasMips_ = false;
    std::atomic<int32_t> textureFrameCount_ = 0;
    std::atomic<bool> isStalled_ = false;

private:
    // What holds for every open of this player.
    struct Options {
        bool realTimeMode = false;
        bool stereoDetection = true;
        bool textTracks = true;
        bool audio360 = true;
        bool hapAndNotchLC = false;
        int32_t decodeThreadCount = 3;
        int32_t queuedFrameLimit = 5;
        bool isDelayEnabled = false;
        bool isDelayAutomatic = true;
        double delaySeconds = 0;
        AudioOutputMode audioOutputMode = AudioOutputMode::System;
        int32_t hostSampleRate = 48000;
        std::wstring audioOutputDeviceName;  // kept, but the engine plays to the default device
    };

    struct Effects {
        ComPtr<AudioTransforms::AudioDelayMFT> delay;
        ComPtr<AudioTbeMFT> spatialAudio;
        ComPtr<AudioGrabberMFT> capture;
        ComPtr<VideoTransforms::StripStereoMFT> stereo;
        ComPtr<VideoTransforms::HapDecoderMFT> decoder;
    };

    // Given before the engine could play, which would have forgotten them.
    struct DeferredSettings {
        std::optional<float> volume;
        std::optional<float> balance;
        std::optional<bool> muted;
        std::optional<float> playbackRate;
    };

    // What is known of the open media. Times are in seconds.
    struct Media {
        bool isMetadataRead = false;
        bool haveTracksChanged = false;  // in the last update
        bool isLive = false;
        bool isLooping = false;
        float frameRate = 0;
        double seekableStart = 0;
        double seekableEnd = 0;
        std::optional<double> pendingSeek;  // waits for a seekable range
        int32_t bufferedRangeCount = 0;
        int32_t mostBufferedRanges = 0;
        DeferredSettings deferred;
    };

    HRESULT EventNotify(DWORD event, DWORD_PTR param1, DWORD param2) override;
    void OnError();
    void OnFormatChange();
    // Said once for each size that the engine announces: the picture would never be shown.
    void CheckPictureFits(VideoSize size);
    VideoSize GetNativeVideoSize();
    // The time of the frame that the engine shows; none when it shows none.
    std::optional<int64_t> ReadFrameTime();
    void RefreshHapSink();
    // False while the video has no size yet.
    bool ReadMetadata();
    void RecoverFromLiveStall();

    void ApplyDeferredSettings();
    void RefreshSeekableRange();
    bool HasSeekableRange();
    int32_t GetBufferedRanges(std::span<TimeRange> ranges);

    EngineStreams GetStreams(TrackType type);
    void UpdateTextState() { textTracks_.Update(); }

    void InsertEffects(const wchar_t* path);
    void InsertSpatialAudio();
    void InsertCapture();
    void InsertVideoEffects();
    void UpdateAudioGrabberState();
    // Null unless the spatialiser is the audio output.
    AudioTbeMFT* GetSpatialOutput() const;
    // Any thread. Null unless sound is being captured.
    ComPtr<AudioGrabberMFT> GetCapture();

    Options options_;
    Media media_;
    TextTracks textTracks_;
    VideoSize checkedSize_;  // against the devices' largest texture, by the update
    ComPtr<MediaEngineNotify> notify_;
    Effects effects_;
    // The audio thread must not wait for the player lock, which is held during transfers. It reads
    // engine_ and effects_.capture under this one, which their writers take too.
    std::mutex captureLock_;

    // Written by the engine's events.
    std::atomic<bool> canPlay_ = false;  // implies an engine
    std::atomic<bool> isPlaying_ = false;
    std::atomic<VideoSize> pendingSize_;
    std::atomic<int32_t> seekCount_ = 0;       // seeks begun and not yet retired by EndUpdate
    std::atomic<int32_t> seeksCompleted_ = 0;  // how many of them had begun at the last seeked event
    PlayerError error_;
};

}  // namespace Quen::Win8MediaFoundationEngine
