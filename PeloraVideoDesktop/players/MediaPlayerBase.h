#pragma once

#include "include/PeloraVideoRecords.h"
#include "platform/TrackInfo.h"
#include "platform/Win32.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Quen {

using Pelora::AudioOutputMode;
using Pelora::BufferedFramesState;
using Pelora::FrameSelectMode;
using Pelora::PlayerErrorCode;
using Pelora::StereoPacking;
using Pelora::TextureFrame;
using Pelora::TimeRange;
using Pelora::TimeRangeKind;
using Pelora::TrackInfo;
using Pelora::TrackType;

// What the exports ask of a player; include/PeloraVideo.h says what each operation means. PreRender,
// Render and ExtractFrame run on the render thread, GrabAudio on the engine's audio thread, the rest
// on the game thread. An operation may throw: the export then answers its default.
class MediaPlayerBase {
public:
    MediaPlayerBase() = default;
    MediaPlayerBase(const MediaPlayerBase&) = delete;
    MediaPlayerBase& operator=(const MediaPlayerBase&) = delete;
    // Every player's destructor closes it.
    virtual ~MediaPlayerBase() = default;

    virtual bool OpenSource(const wchar_t* path) = 0;
    virtual bool OpenSourceFromBuffer(const uint8_t* /*data*/, uint32_t /*size*/) { return false; }
    virtual bool StartOpenSourceFromBuffer(uint64_t /*totalSize*/) { return false; }
    virtual bool AddChunkToSourceBuffer(const uint8_t* /*data*/, uint64_t /*length*/, uint64_t /*offset*/) {
        return false;
    }
    virtual bool EndOpenSourceFromBuffer() { return false; }
    virtual void AddPreferredFilter(const wchar_t* /*friendlyName*/) {}
    virtual void ClearPreferredFilters() {}
    virtual void Close() = 0;
    virtual const char* GetPlayerDescription() = 0;
    virtual PlayerErrorCode GetLastErrorCode() = 0;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void SetLooping(bool looping) = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetBalance(float balance) = 0;

    virtual void SetCustomMovParserEnabled(bool) {}
    virtual void SetHapNotchLCEnabled(bool) {}
    virtual void SetStereoDetectEnabled(bool) {}
    virtual void SetTextTrackSupportEnabled(bool) {}
    virtual void SetFacebookAudio360SupportEnabled(bool) {}
    virtual void SetAudioDelayEnabled(bool /*enabled*/, bool /*automatic*/, double /*seconds*/) {}

    virtual bool HasVideo() = 0;
    virtual bool HasAudio() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual float GetFrameRate() = 0;
    virtual double GetDuration() = 0;
    virtual StereoPacking GetStereoPacking() { return StereoPacking::NotReported; }

    virtual bool IsChangedTracks(TrackType type) = 0;
    virtual int32_t GetTrackCount(TrackType type) = 0;
    virtual bool GetTrackInfo(TrackType type, int32_t index, TrackInfo& info) = 0;
    virtual bool SetActiveTrack(TrackType type, int32_t index) = 0;
    virtual bool IsChangedTextCue() { return false; }
    virtual const wchar_t* GetCurrentTextCue() { return nullptr; }

    virtual bool HasMetaData() = 0;
    virtual bool CanPlay() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsSeeking() = 0;
    virtual bool IsFinished() = 0;
    virtual bool IsBuffering() = 0;
    virtual float GetBufferingProgress() = 0;
    virtual int32_t GetTimeRanges(TimeRange* /*ranges*/, int32_t /*capacity*/, TimeRangeKind) { return 0; }
    virtual double GetCurrentTime() = 0;
    virtual void SetCurrentTime(double seconds, bool fast) = 0;
    virtual void SetPlaybackRate(float rate) = 0;
    virtual float GetPlaybackRate() = 0;
    virtual bool IsPlaybackStalled() { return false; }
    virtual void ExtractFrame() = 0;
    virtual int32_t GetLastExtendedErrorCode() { return 0; }

    virtual void Update() = 0;
    virtual void EndUpdate() {}
    virtual void PreRender() {}
    virtual void Render(bool present) = 0;

    virtual void* GetTexturePointer() = 0;
    virtual int32_t GetTextureFormat() { return -1; }
    virtual bool IsTextureTopDown() = 0;
    virtual bool IsTextureSampleLinear() = 0;
    virtual int32_t GetTextureFrameCount() = 0;
    virtual void SetMipmapsEnabled(bool) {}
    virtual void SetAlphaHintEnabled(bool) {}
    virtual void SetRealTimeModeEnabled(bool) {}
    virtual void Set10BitTexturesEnabled(bool) {}
    virtual int64_t GetTextureTimeStamp() = 0;
    virtual float GetTexturePixelAspectRatio() { return 1.0f; }

    virtual void SetFrameBufferingEnabled(bool /*enabled*/, bool /*pauseWhenPrimed*/) {}
    // The player's own record, or null.
    virtual const TextureFrame* LockTextureFrame(FrameSelectMode, int64_t /*timeStampHns*/,
                                                 const TextureFrame& /*previous*/, bool /*force*/) {
        return nullptr;
    }
    virtual void UnlockTextureFrame(const TextureFrame&) {}
    virtual void ReleaseTextureFrame(const TextureFrame&) {}
    virtual bool GetBufferedFramesState(BufferedFramesState&) { return false; }
    virtual void FlushFrameBuffering(bool /*returnLockedFrames*/) {}

    virtual void SetAudioOutput(AudioOutputMode, int32_t /*hostSampleRate*/) {}
    virtual int32_t GrabAudio(float* /*buffer*/, int32_t /*sampleCount*/, int32_t /*channelCount*/) {
        return 0;
    }
    virtual int32_t GetAudioBufferedSampleCount() { return 0; }
    virtual void SetAudioOutputDeviceName(const wchar_t* /*nameOrNull*/) {}
    virtual int32_t GetAudioChannelCount() { return -1; }
    virtual int32_t GetAudioChannelMask() { return 0; }
    virtual void SetHeadOrientation(float /*x*/, float /*y*/, float /*z*/, float /*w*/) {}
    virtual void SetAudioChannelMode(int32_t) {}
    virtual void SetAudioFocusEnabled(bool) {}
    virtual void SetAudioFocusProps(float /*offFocusLevel*/, float /*focusWidth*/) {}
    virtual void SetAudioFocusRotation(float /*x*/, float /*y*/, float /*z*/, float /*w*/) {}

    virtual void SetDecoderHints(int32_t /*decodeThreadCount*/, int32_t /*queuedFrameLimit*/) {}
    virtual bool GetDecoderPerformance(int32_t& /*decoding*/, int32_t& /*waiting*/, int32_t& /*dropped*/) {
        return false;
    }

    void StartExtractFrame() { isExtractionRequested_ = true; }

    // Gives up after the limit. The request is withdrawn between two attempts, so none runs once this
    // returns, and the game thread may read what an attempt would change.
    void WaitForExtract() {
        for (int poll = 0; poll < kExtractionLimit && isExtractionRequested_; ++poll)
            Sleep(kExtractionPauseMs);
        {
            std::lock_guard hold(extractionLock_);
            isExtractionRequested_ = false;
        }
        extractionWithdrawn_.notify_all();
    }

protected:
    // The body of ExtractFrame: while a frame is requested, repeats the attempt until the texture has
    // a new one. The render event holds the player list meanwhile, so a withdrawal ends it at once.
    template <class Attempt>
    void ServeExtraction(Attempt&& attempt) {
        const auto isWithdrawn = [this] { return !isExtractionRequested_; };
        // Every render event comes here for every player, and seldom with a request.
        if (isWithdrawn()) return;
        std::unique_lock hold(extractionLock_);
        const int32_t frameCount = GetTextureFrameCount();
        for (int count = 0; count < kExtractionLimit && GetTextureFrameCount() == frameCount; ++count) {
            if (isWithdrawn()) return;
            attempt();
            if (extractionWithdrawn_.wait_for(hold, kExtractionPause, isWithdrawn)) return;
        }
        isExtractionRequested_ = false;
    }

private:
    static constexpr int kExtractionLimit = 50;
    static constexpr DWORD kExtractionPauseMs = 10;
    static constexpr std::chrono::milliseconds kExtractionPause{kExtractionPauseMs};

    std::atomic<bool> isExtractionRequested_ = false;
    // Held by each attempt; taken to withdraw the request.
    std::mutex extractionLock_;
    std::condition_variable extractionWithdrawn_;
};

}  // namespace Quen
