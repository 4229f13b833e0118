#pragma once

#include "PeloraVideoWinRT-Desktop/FrameSlot.h"
#include "PeloraVideoWinRT-Desktop/KeyRequest.h"
#include "include/PeloraVideoWinRT.h"
#include "platform/CallbackGate.h"
#include "platform/Lock.h"
#include "platform/TrackInfo.h"
#include "platform/winrt/Async.h"

#include <array>

namespace Pelora::WinRT {

struct LatestFrame {
    void* texture;
    void* secondTexture;
    int64_t frameCount;
    int32_t width;
    int32_t height;
};

enum PlayerChangeFlags : uint64_t {
    kVideoTracksChanged = 1,
    kAudioTracksChanged = 2,
    kTextTracksChanged = 4,
    kCueTextChanged = 8,
};

// One video: a platform media player in frame-server mode, and what the engine reads back from it.
//
// The public operations run on the game thread, except UpdateTextures, and throw when a platform call
// fails. The On... handlers run on the platform's threads, always inside the gate of the open that
// registered them. CloseMedia closes that gate before anything else, so a handler finds the media
// player and the adaptive source unchanging, and needs no lock to use them.
//
// Lock order: frame, tracks, flags.
class PlayerInstance {
public:
    PlayerInstance();
    virtual ~PlayerInstance() { CloseMedia(); }

    // PlayerOpening.cpp
    bool OpenMedia(const wchar_t* url, const wchar_t* headers, bool highestInitialBitrate,
                   bool tenBitTextures) noexcept;
    void CloseMedia() noexcept;
    void StoreAuthData(const AuthData* data);
    PlayerErrorCode TakeLastError() { return lastError_.exchange(PlayerErrorCode::None); }

    // Null from CloseMedia to the next open. The operations of PlayerTransport.cpp need one.
    IMediaPlayer* MediaPlayer() const { return mediaPlayer_.Get(); }
    ComPtr<IMediaPlaybackSession> Session() const {
        return Get(mediaPlayer_, &IMediaPlayer3::get_PlaybackSession);
    }

    // PlayerTransport.cpp
    void Seek(const double* seconds);
    void SetLiveOffset(double seconds);
    int32_t GetPlaybackState() const;
    double GetDuration() const { return durationSeconds_; }
    double GetCurrentDateTimeSecondsSince1970() const;
    int32_t GetTimeRanges(TimeRange* ranges, int32_t capacity, TimeRangeKind kind) const;

    // PlayerFrames.cpp
    bool IsStereoPacked() const;
    StereoPacking GetStereoPacking() const;
    // Render thread.
    void UpdateTextures(Renderer& renderer);
    std::optional<LatestFrame> GetLatestFrame();

    // PlayerTracks.cpp
    int32_t GetTrackCount(TrackType type) const;
    std::optional<TrackInfo> GetTrackInfo(TrackType type, int32_t index) const;
    bool SetActiveTrack(TrackType type, int32_t index);
    std::optional<VideoTrackInfo> GetActiveVideoTrackInfo() const;
    std::optional<AudioTrackInfo> GetActiveAudioTrackInfo() const;
    void LatchChanges();
    bool IsChanged(PlayerChangeFlags flag) const { return (latchedChanges_ & flag) != 0; }
    const wchar_t* GetCurrentTextCue() const {
        return currentCue_.IsEmpty() ? nullptr : currentCue_.View().data();
    }

private:
    using DownloadRequest = IAdaptiveMediaSourceDownloadRequestedEventArgs;

    // Makes a member the handler of an event. It takes the event's two arguments, or none.
    template <class Handler>
    auto ThroughGate(Handler handler) {
        return [this, gate = gate_, handler](auto sender, auto arguments) {
            gate->Run([&] {
                if constexpr (std::is_invocable_v<Handler, PlayerInstance*>) {
                    (this->*handler)();
                } else {
                    (this->*handler)(sender, arguments);
                }
            });
        };
    }

    // PlayerOpening.cpp
    void CreateFrameServer(TextureFormat textureFormat);
    void OpenSource(const ComPtr<IUriRuntimeClass>& uri, const wchar_t* headers, bool highestInitialBitrate);
    void OpenAdaptiveSource(const ComPtr<IAdaptiveMediaSource>& source, bool highestInitialBitrate);
    void OpenUriSource(const ComPtr<IUriRuntimeClass>& uri);
    Async<IAsyncAction> OpenHttpStreamAsync(ComPtr<IHttpClient> client, ComPtr<IUriRuntimeClass> uri);
    void SetSource(const ComPtr<IMediaSource2>& source);
    void DropItem() noexcept;
    void DropMediaPlayer() noexcept;
    void OnMediaOpened();
    void OnMediaFailed(IMediaPlayer* sender, IMediaPlayerFailedEventArgs* failure);
    void OnDownloadRequested(IAdaptiveMediaSource* sender, DownloadRequest* request);

    // PlayerTransport.cpp
    std::optional<TimeRange> EstimateBufferedRange() const;
    void OnNaturalDurationChanged();
    void OnSeekCompleted() { isSeeking_ = false; }

    // PlayerFrames.cpp
    StereoscopicVideoPackingMode GetPackingMode() const;
    void OnVideoFrameAvailable();
    void CopyFrameToTextures();

    // PlayerTracks.cpp. From here on, the operations need an item.
    ComPtr<IMediaPlaybackItem> Item() const;
    ComPtr<VideoTrackList> VideoTracks() const { return Get(Item(), &IMediaPlaybackItem::get_VideoTracks); }
    ComPtr<AudioTrackList> AudioTracks() const { return Get(Item(), &IMediaPlaybackItem::get_AudioTracks); }
    std::optional<TrackInfo> GetVideoTrackInfo(int32_t index) const;
    std::optional<TrackInfo> GetAudioTrackInfo(int32_t index) const;
    bool SelectVideoTrack(int32_t index);
    bool SelectAudioTrack(int32_t index);
    void MarkChanged(PlayerChangeFlags flag);
    void OnVideoTracksChanged() { MarkChanged(kVideoTracksChanged); }
    void OnAudioTracksChanged() { MarkChanged(kAudioTracksChanged); }
    void OnTimedMetadataTracksChanged() { MarkChanged(kTextTracksChanged); }

    // PlayerText.cpp. A position counts only subtitles and captions; a list index counts every kind
    // of timed metadata.
    ComPtr<TimedMetadataTrackList> MetadataTracks() const {
        return Get(Item(), &IMediaPlaybackItem::get_TimedMetadataTracks);
    }
    std::vector<ComPtr<ITimedMetadataTrack>> ListTextTracks() const;
    std::optional<TrackInfo> GetTextTrackInfo(int32_t position) const;
    ComPtr<ITimedMetadataTrack> FindTextTrack(int32_t position) const;
    ComPtr<ITimedMetadataTrack> GetTextTrack(int32_t listIndex) const;
    int32_t IndexOfTextTrack(ITimedMetadataTrack* track) const;
    bool SelectTextTrack(int32_t listIndex);
    void DeselectTextTrack();
    void SetPendingCue(HString text);
    void OnCueEntered(ITimedMetadataTrack* sender, IMediaCueEventArgs* arguments);
    void OnTextTrackFailed() {}

    // Changed only by an open or a close; the media player under the frame lock, for the render thread.
    std::shared_ptr<CallbackGate> gate_;
    ComPtr<IMediaPlayer> mediaPlayer_;
    ComPtr<IAdaptiveMediaSource> adaptiveSource_;
    ComPtr<IAsyncAction> pendingOpen_;
    // Whether a bearer token may go with its key requests; read on the platform's threads.
    std::atomic<bool> isPresentationSecure_ = false;

    // Each has one writer until the gate is closed.
    std::vector<Subscription> sourceEvents_;
    Subscription downloadEvent_;
    Subscription frameEvent_;
    std::vector<Subscription> textTrackEvents_;

    std::atomic<double> durationSeconds_ = 0;
    std::atomic<bool> isSeeking_ = false;
    std::atomic<PlayerErrorCode> lastError_ = PlayerErrorCode::None;

    CriticalSection frameLock_;
    std::array<FrameSlot, 2> slots_;  // the video or its left eye, and the right eye
    TextureFormat textureFormat_ = TextureFormat::Bgra8;
    int64_t framesAvailable_ = 0;
    // As of the last frame, so that the render thread never has to call the platform.
    uint32_t naturalWidth_ = 0;
    uint32_t naturalHeight_ = 0;
    bool hasTwoEyes_ = false;

    mutable CriticalSection tracksLock_;
    ComPtr<IMediaPlaybackItem> item_;                // an HTTP stream's arrives on a platform thread
    ComPtr<ITimedMetadataTrack> selectedTextTrack_;  // written only by the game thread

    CriticalSection flagsLock_;
    uint64_t pendingChanges_ = 0;
    HString pendingCue_;
    std::shared_ptr<const Credentials> credentials_;  // a key request keeps the one it started with

    // Game thread only.
    uint64_t latchedChanges_ = 0;
    HString currentCue_;
};

}  // namespace Pelora::WinRT
