#pragma once

#include "PeloraVideoDesktop/players/MediaPlayerBase.h"
#include "PeloraVideoDesktop/players/directshow/FramePresenter.h"
#include "PeloraVideoDesktop/players/directshow/PlaybackGraph.h"
#include "PeloraVideoDesktop/players/directshow/TrackList.h"

namespace Quen::DirectShow {

// Plays a file or a buffer through a filter graph. Everything but the presenter belongs to the game
// thread, which is the graph's apartment.
class DirectShowPlayer final : public MediaPlayerBase {
public:
    ~DirectShowPlayer() override { Close(); }

    bool OpenSource(const wchar_t* path) override;
    bool OpenSourceFromBuffer(const uint8_t* data, uint32_t size) override;
    bool StartOpenSourceFromBuffer(uint64_t totalSize) override;
    bool AddChunkToSourceBuffer(const uint8_t* data, uint64_t length, uint64_t offset) override;
    bool EndOpenSourceFromBuffer() override;
    void Close() override;

    // These take effect at the next open.
    void AddPreferredFilter(const wchar_t* friendlyName) override;
    void ClearPreferredFilters() override { graphOptions_.preferredFilters.clear(); }
    void SetAudioOutputDeviceName(const wchar_t* name) override {
        graphOptions_.audioDeviceName = name ? name : L"";
    }
    void SetAlphaHintEnabled(bool enabled) override { graphOptions_.sink.hasAlphaHint = enabled; }
    void SetMipmapsEnabled(bool enabled) override { pictureOptions_.hasMipmaps = enabled; }
    void Set10BitTexturesEnabled(bool enabled) override { pictureOptions_.allowsTenBit = enabled; }

    const char* GetPlayerDescription() override { return "DirectShow"; }
    PlayerErrorCode GetLastErrorCode() override { return error_.Take(); }
    int32_t GetLastExtendedErrorCode() override { return error_.ExtendedCode(); }

    void Play() override;
    void Pause() override;
    void SetLooping(bool looping) override { isLooping_ = looping; }
    void Update() override;
    bool IsPlaying() override { return state_ == State_Running; }
    bool IsFinished() override;
    bool IsSeeking() override { return false; }
    bool IsBuffering() override { return false; }
    float GetBufferingProgress() override { return 0.0f; }

    double GetDuration() override;
    double GetCurrentTime() override;
    void SetCurrentTime(double seconds, bool fast) override { SeekTo(seconds, fast); }
    void SetPlaybackRate(float rate) override;
    float GetPlaybackRate() override;

    void SetMuted(bool muted) override;
    void SetVolume(float volume) override;
    void SetBalance(float balance) override;

    bool HasVideo() override { return hasVideo_; }
    bool HasAudio() override { return graph_ && graph_->HasAudio(); }
    bool HasMetaData() override { return CanPlay(); }
    bool CanPlay() override { return hasVideo_ || GetDuration() > 0.0; }

    bool IsChangedTracks(TrackType type) override { return haveTracksChanged_ && FindTracks(type); }
    int32_t GetTrackCount(TrackType type) override;
    bool GetTrackInfo(TrackType type, int32_t index, TrackInfo& info) override;
    bool SetActiveTrack(TrackType type, int32_t index) override;

    void Render(bool) override { presenter_.Render(); }
    void ExtractFrame() override;
    int32_t GetWidth() override { return presenter_.GetPicture().layout.width; }
    int32_t GetHeight() override { return presenter_.GetPicture().layout.height; }
    float GetFrameRate() override { return presenter_.GetPicture().frameRate; }
    void* GetTexturePointer() override { return presenter_.GetTexturePointer(); }
    int32_t GetTextureFormat() override { return presenter_.GetTextureFormat(); }
    bool IsTextureTopDown() override { return !presenter_.GetPicture().layout.isBottomUp; }
    bool IsTextureSampleLinear() override { return true; }
    int32_t GetTextureFrameCount() override { return presenter_.GetPicture().framesShown; }
    int64_t GetTextureTimeStamp() override { return presenter_.GetPicture().timeHns; }
    float GetTexturePixelAspectRatio() override { return presenter_.GetPicture().pixelAspectRatio; }

private:
    template <class AddSource>
    bool OpenGraph(AddSource&& addSource);
    bool OpenMemory(SourceBuffer bytes);
    void ReadVideoProperties();
    // 0 while unknown.
    double ReadKnownDuration();
    void ScanTracks();
    TrackList* FindTracks(TrackType type);
    void SeekTo(double seconds, bool fast);
    void ApplyVolume();

    GraphOptions graphOptions_;
    PictureOptions pictureOptions_;
    SourceBuffer chunkBuffer_;  // while an open from chunks is in progress

    std::unique_ptr<PlaybackGraph> graph_;
    PlayerError error_;
    FramePresenter presenter_{error_};
    FILTER_STATE state_ = State_Stopped;
    bool hasVideo_ = false;
    double durationSeconds_ = 0.0;
    bool hasReachedEnd_ = false;  // until the next seek
    bool isLooping_ = false;

    bool isMuted_ = false;
    float volume_ = 1.0f;  // what is heard when not muted

    TrackList videoTracks_;
    TrackList audioTracks_;
    bool haveTracksChanged_ = false;
};

}  // namespace Quen::DirectShow
