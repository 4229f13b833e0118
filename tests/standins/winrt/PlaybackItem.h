#pragma once

#include "tests/standins/winrt/MediaSource.h"

namespace Pelora::Testing::Runtime {

class MetadataTrackList;

class PlaybackItem final : public RuntimeObject<IMediaPlaybackItem, IMediaPlaybackSource> {
public:
    explicit PlaybackItem(ComPtr<MediaSource> source);
    ~PlaybackItem() override;

    const MediaSource& Source() const { return *source_.Get(); }

    // The player's thread calls these two. The lists are empty until the first.
    void PublishTracks();
    // Enters the cues that start in (fromHns, toHns] on the tracks that are not disabled.
    void EnterCues(int64_t fromHns, int64_t toHns);

    STAND_IN_EVENT(AudioTracksChanged, TracksChangedHandler, audioTracksChanged_)
    STAND_IN_EVENT(VideoTracksChanged, TracksChangedHandler, videoTracksChanged_)
    STAND_IN_EVENT(TimedMetadataTracksChanged, TracksChangedHandler, metadataTracksChanged_)
    STDMETHODIMP get_AudioTracks(AudioTrackList** value) override;
    STDMETHODIMP get_VideoTracks(VideoTrackList** value) override;
    STDMETHODIMP get_TimedMetadataTracks(TimedMetadataTrackList** value) override;

private:
    struct Lists {
        ComPtr<VideoTrackList> video;
        ComPtr<AudioTrackList> audio;
        ComPtr<MetadataTrackList> metadata;
    };

    void MakeLists(const RuntimeScript& script);

    const ComPtr<MediaSource> source_;
    Synchronized<Lists> lists_;
    EventSource<TracksChangedHandler> audioTracksChanged_;
    EventSource<TracksChangedHandler> videoTracksChanged_;
    EventSource<TracksChangedHandler> metadataTracksChanged_;
};

ComPtr<IActivationFactory> CreatePlaybackItemFactory();

}  // namespace Pelora::Testing::Runtime
