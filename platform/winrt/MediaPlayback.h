/*
 * Declares the player and what it plays. A source is wrapped in a playback item, which is queried
 * for IMediaPlaybackSource and set on the player. The player then takes the commands, while
 * position, rate, state and picture size are read from its session. Tracks appear in the item's
 * lists, and events announce their changes. In frame-server mode the player signals a new frame
 * and copies it to a surface that the caller supplies. Player, session and track lists are each
 * spread over several interfaces of one object, so moving between them is a query and not a new
 * object.
 */
#pragma once

// Windows.Media.Playback.

#include "platform/winrt/MediaCore.h"

#include <windows.graphics.directx.direct3d11.h>

using ABI::Windows::Graphics::DirectX::Direct3D11::IDirect3DSurface;

// A name is enough here, since only a pointer is passed. The DXGI headers are needed only where a
// surface is really used.
struct IDXGISurface;
// Wraps a DXGI surface for CopyFrameToVideoSurface. The result comes as a plain IInspectable and
// has to be queried for IDirect3DSurface. C linkage keeps the name as the system library exports
// it.
extern "C" HRESULT WINAPI CreateDirect3D11SurfaceFromDXGISurface(IDXGISurface* surface,
                                                                 IInspectable** wrapper);

// There is no value for the end of the media or for a failure, so neither can be told from the
// state alone. A failure is announced by MediaFailed.
enum class MediaPlaybackState : INT32 { None, Opening, Buffering, Playing, Paused };
enum class MediaPlayerError : INT32 { Unknown, Aborted, NetworkError, DecodingError, SourceNotSupported };
enum class StereoscopicVideoPackingMode : INT32 { None, SideBySide, TopBottom };
enum class StereoscopicVideoRenderMode : INT32 { Mono, Stereo };
// Decides who shows the cues of a track: with ApplicationPresented they are delivered through
// CueEntered for the program to draw, and with PlatformPresented the platform draws them.
enum class TimedMetadataTrackPresentationMode : INT32 {
    Disabled,
    Hidden,
    ApplicationPresented,
    PlatformPresented
};

// Crosses the interface by value, so its layout is fixed: two TimeSpan values, each a 64-bit count
// of 100 ns. A range from 10 s to 12 s holds 100000000 and 120000000.
struct MediaTimeRange {
    TimeSpan Start;
    TimeSpan End;
};

// Named early because the handler types below take pointers to them, and they in turn have methods
// that take those handlers.
struct IMediaPlaybackItem;
struct IMediaPlaybackSession;
struct IMediaPlayer;

using VideoTrackList = IVectorView<IMediaTrack*, IVideoTrack>;
// Video and audio lists both hold IMediaTrack pointers. Without the second argument the two
// aliases would be one type, and the second id would be a redefinition.
__CRT_UUID_DECL(VideoTrackList, 0x200c6224, 0x0b43, 0x54fb, 0x99, 0x5f, 0xfd, 0x86, 0x88, 0xbf, 0x24, 0xde)

using AudioTrackList = IVectorView<IMediaTrack*, IAudioTrack>;
__CRT_UUID_DECL(AudioTrackList, 0xe71ffa4a, 0x14a7, 0x5068, 0x89, 0x1c, 0x6e, 0x71, 0x7a, 0xf8, 0xbf, 0x8d)

using TimedMetadataTrackList = IVectorView<ITimedMetadataTrack*>;
// Needs no second argument, since its element type already sets it apart from the other two lists.
__CRT_UUID_DECL(TimedMetadataTrackList, 0x0313ae7a, 0x2803, 0x5d45, 0xb5, 0xa1, 0xa0, 0xfc, 0x5c, 0xd5, 0x5e,
                0x7c)

using TracksChangedHandler = ITypedEventHandler<IMediaPlaybackItem*, IVectorChangedEventArgs*>;
// Serves all three track events of an item. The declared arguments carry no details, so a handler
// has to read the list again to learn what changed.
__CRT_UUID_DECL(TracksChangedHandler, 0x2dd51918, 0x4525, 0x5be5, 0xa6, 0xc1, 0x40, 0x9b, 0xc7, 0x28, 0x63,
                0xa6)

struct IMediaPlaybackTimedMetadataTrackList : IInspectable {
    PELORA_UNUSED_SLOT(add_PresentationModeChanged);
    PELORA_UNUSED_SLOT(remove_PresentationModeChanged);
    PELORA_UNUSED_SLOT(GetPresentationMode);
    // The index counts within TimedMetadataTrackList, which the same object answers. Take the
    // index and set the mode on one list, as positions can change when tracks are added or
    // removed.
    virtual HRESULT SetPresentationMode(UINT32 index, TimedMetadataTrackPresentationMode mode) = 0;
};
__CRT_UUID_DECL(IMediaPlaybackTimedMetadataTrackList, 0x72b41319, 0xbbfb, 0x46a3, 0x93, 0x72, 0x9c, 0x9c,
                0x74, 0x4b, 0x94, 0x38)

struct IMediaPlaybackSource : IInspectable {};
// A common face for whatever a player accepts. It has no methods here, but the query for it is
// still needed, because put_Source takes this type.
__CRT_UUID_DECL(IMediaPlaybackSource, 0xef9dc2bc, 0x9317, 0x4696, 0xb0, 0x51, 0x2b, 0xad, 0x64, 0x31, 0x77,
                0xb5)

struct IMediaPlaybackItem : IInspectable {
    // The order of the pairs is audio, video, timed metadata. They share one handler type, so an
    // add method paired with another event's remove method would compile and leave the handler
    // registered.
    virtual HRESULT add_AudioTracksChanged(TracksChangedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_AudioTracksChanged(EventRegistrationToken token) = 0;
    virtual HRESULT add_VideoTracksChanged(TracksChangedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_VideoTracksChanged(EventRegistrationToken token) = 0;
    virtual HRESULT add_TimedMetadataTracksChanged(TracksChangedHandler* handler,
                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT remove_TimedMetadataTracksChanged(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(get_Source);
    // Tracks can turn up only as the source is opened, so a list may be empty at first. Subscribe
    // before the first reading, or a change in between goes unseen.
    virtual HRESULT get_AudioTracks(AudioTrackList** value) = 0;
    virtual HRESULT get_VideoTracks(VideoTrackList** value) = 0;
    virtual HRESULT get_TimedMetadataTracks(TimedMetadataTrackList** value) = 0;
};
__CRT_UUID_DECL(IMediaPlaybackItem, 0x047097d2, 0xe4af, 0x48ab, 0xb2, 0x83, 0x69, 0x29, 0xe6, 0x74, 0xec,
                0xe2)

struct IMediaPlaybackItemFactory : IInspectable {
    // Wraps one source. The item, not the source, is what gives access to the track lists above.
    virtual HRESULT Create(IMediaSource2* source, IMediaPlaybackItem** item) = 0;
};
__CRT_UUID_DECL(IMediaPlaybackItemFactory, 0x7133fce1, 0x1769, 0x4ff9, 0xa7, 0xc1, 0x38, 0xd2, 0xc4, 0xd4,
                0x23, 0x60)

using MediaTimeRangeList = IVectorView<MediaTimeRange>;
// The elements are plain structures, so ElementAt returns a copy. FindElement does not fit this
// list: it has no null to return for an index out of range.
__CRT_UUID_DECL(MediaTimeRangeList, 0x2628205b, 0xa57a, 0x5179, 0x92, 0xe6, 0x9b, 0x6e, 0x13, 0xcb, 0x8d,
                0x0d)

using PlaybackSessionHandler = ITypedEventHandler<IMediaPlaybackSession*, IInspectable*>;
// The second argument has no type of its own, so a handler reads the new values from the session.
__CRT_UUID_DECL(PlaybackSessionHandler, 0x7c70f38d, 0x2aa1, 0x5522, 0xa6, 0xd6, 0x34, 0xb5, 0x2b, 0x98, 0x8a,
                0xe7)

struct IMediaPlaybackSession : IInspectable {
    PELORA_UNUSED_SLOT(add_PlaybackStateChanged);
    PELORA_UNUSED_SLOT(remove_PlaybackStateChanged);
    PELORA_UNUSED_SLOT(add_PlaybackRateChanged);
    PELORA_UNUSED_SLOT(remove_PlaybackRateChanged);
    // Setting the position only starts a seek. This event tells when it is over.
    virtual HRESULT add_SeekCompleted(PlaybackSessionHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_SeekCompleted(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(add_BufferingStarted);
    PELORA_UNUSED_SLOT(remove_BufferingStarted);
    PELORA_UNUSED_SLOT(add_BufferingEnded);
    PELORA_UNUSED_SLOT(remove_BufferingEnded);
    PELORA_UNUSED_SLOT(add_BufferingProgressChanged);
    PELORA_UNUSED_SLOT(remove_BufferingProgressChanged);
    PELORA_UNUSED_SLOT(add_DownloadProgressChanged);
    PELORA_UNUSED_SLOT(remove_DownloadProgressChanged);
    // The duration can become known, or change, after playback has been set up, so one early
    // reading is not enough.
    virtual HRESULT add_NaturalDurationChanged(PlaybackSessionHandler* handler,
                                               EventRegistrationToken* token) = 0;
    virtual HRESULT remove_NaturalDurationChanged(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(add_PositionChanged);
    PELORA_UNUSED_SLOT(remove_PositionChanged);
    PELORA_UNUSED_SLOT(add_NaturalVideoSizeChanged);
    PELORA_UNUSED_SLOT(remove_NaturalVideoSizeChanged);
    PELORA_UNUSED_SLOT(get_MediaPlayer);
    virtual HRESULT get_NaturalDuration(TimeSpan* value) = 0;
    virtual HRESULT get_Position(TimeSpan* value) = 0;
    // Counts 100 ns units: 90 s is 900000000. A value in milliseconds would have to be multiplied
    // by 10000.
    virtual HRESULT put_Position(TimeSpan value) = 0;
    virtual HRESULT get_PlaybackState(MediaPlaybackState* value) = 0;
    // The boolean type is one byte, unlike the four-byte BOOL. Get therefore returns a byte, to be
    // tested for being nonzero.
    virtual HRESULT get_CanSeek(boolean* value) = 0;
    PELORA_UNUSED_SLOT(get_CanPause);
    PELORA_UNUSED_SLOT(get_IsProtected);
    virtual HRESULT get_PlaybackRate(double* value) = 0;
    // A factor, with 1.0 as normal speed.
    virtual HRESULT put_PlaybackRate(double value) = 0;
    // A fraction from 0 to 1 and not a percentage.
    virtual HRESULT get_BufferingProgress(double* value) = 0;
    PELORA_UNUSED_SLOT(get_DownloadProgress);
    // Height comes before width here, the reverse of IVideoEncodingProperties. Both have the same
    // signature, so swapping the lines would compile and silently exchange the two numbers.
    virtual HRESULT get_NaturalVideoHeight(UINT32* value) = 0;
    virtual HRESULT get_NaturalVideoWidth(UINT32* value) = 0;
    PELORA_UNUSED_SLOT(get_NormalizedSourceRect);
    PELORA_UNUSED_SLOT(put_NormalizedSourceRect);
    // Tells how the two views of a stereoscopic picture share one frame. Getting them onto
    // separate surfaces is the task of CopyFrameToStereoscopicVideoSurfaces.
    virtual HRESULT get_StereoscopicVideoPackingMode(StereoscopicVideoPackingMode* value) = 0;
};
__CRT_UUID_DECL(IMediaPlaybackSession, 0xc32b683d, 0x0407, 0x41ba, 0x89, 0x46, 0x8b, 0x34, 0x5a, 0x5a, 0x54,
                0x35)

struct IMediaPlaybackSession2 : IInspectable {
    PELORA_UNUSED_SLOT(add_BufferedRangesChanged);
    PELORA_UNUSED_SLOT(remove_BufferedRangesChanged);
    PELORA_UNUSED_SLOT(add_PlayedRangesChanged);
    PELORA_UNUSED_SLOT(remove_PlayedRangesChanged);
    PELORA_UNUSED_SLOT(add_SeekableRangesChanged);
    PELORA_UNUSED_SLOT(remove_SeekableRangesChanged);
    PELORA_UNUSED_SLOT(add_SupportedPlaybackRatesChanged);
    PELORA_UNUSED_SLOT(remove_SupportedPlaybackRatesChanged);
    PELORA_UNUSED_SLOT(get_SphericalVideoProjection);
    PELORA_UNUSED_SLOT(get_IsMirroring);
    PELORA_UNUSED_SLOT(put_IsMirroring);
    // More than one range is possible, for instance after a seek past what was loaded, so the
    // first range need not contain the current position.
    virtual HRESULT GetBufferedRanges(MediaTimeRangeList** value) = 0;
    PELORA_UNUSED_SLOT(GetPlayedRanges);
    // Seekable and buffered ranges have the same type but answer different questions: where a seek
    // may go, and what has already been loaded.
    virtual HRESULT GetSeekableRanges(MediaTimeRangeList** value) = 0;
};
__CRT_UUID_DECL(IMediaPlaybackSession2, 0xf8ba7c79, 0x1fc8, 0x4097, 0xad, 0x70, 0xc0, 0xfa, 0x18, 0xcc, 0x00,
                0x50)

struct IMediaPlaybackCommandManager : IInspectable {
    PELORA_UNUSED_SLOT(get_IsEnabled);
    // Turning this off detaches the player from the system's media transport controls, so that
    // media keys no longer steer it through them.
    virtual HRESULT put_IsEnabled(boolean value) = 0;
};
__CRT_UUID_DECL(IMediaPlaybackCommandManager, 0x5acee5a6, 0x5cb6, 0x4a5a, 0x85, 0x21, 0xcc, 0x86, 0xb1, 0xc1,
                0xed, 0x37)

struct IMediaPlayerFailedEventArgs : IInspectable {
    // Only a broad category. Unknown is 0, so a zero here is still a failure and not the absence
    // of one.
    virtual HRESULT get_Error(MediaPlayerError* value) = 0;
};
__CRT_UUID_DECL(IMediaPlayerFailedEventArgs, 0x2744e9b9, 0xa7e3, 0x4f16, 0xba, 0xc4, 0x79, 0x14, 0xeb, 0xc0,
                0x83, 0x01)

using MediaPlayerHandler = ITypedEventHandler<IMediaPlayer*, IInspectable*>;
__CRT_UUID_DECL(MediaPlayerHandler, 0xf1a6a51e, 0xd078, 0x5c40, 0xba, 0x3f, 0x34, 0x88, 0x70, 0xba, 0x5c,
                0x87)

using MediaFailedHandler = ITypedEventHandler<IMediaPlayer*, IMediaPlayerFailedEventArgs*>;
// Differs from MediaPlayerHandler only in its arguments, yet it is another interface with another
// id. A delegate made for one is not accepted as the other.
__CRT_UUID_DECL(MediaFailedHandler, 0x362c45a7, 0x3a0a, 0x5e27, 0x99, 0xce, 0xcf, 0xf6, 0xd1, 0xb7, 0x70,
                0xe1)

struct IMediaPlayer : IInspectable {
    PELORA_UNUSED_SLOT(get_AutoPlay);
    // With this on, the player starts as soon as the media is ready. Otherwise it waits for Play.
    virtual HRESULT put_AutoPlay(boolean value) = 0;
    // This and the following position, progress and state slots have counterparts on the session,
    // which is where they are read from.
    PELORA_UNUSED_SLOT(get_NaturalDuration);
    PELORA_UNUSED_SLOT(get_Position);
    PELORA_UNUSED_SLOT(put_Position);
    PELORA_UNUSED_SLOT(get_BufferingProgress);
    PELORA_UNUSED_SLOT(get_CurrentState);
    PELORA_UNUSED_SLOT(get_CanSeek);
    PELORA_UNUSED_SLOT(get_CanPause);
    virtual HRESULT get_IsLoopingEnabled(boolean* value) = 0;
    virtual HRESULT put_IsLoopingEnabled(boolean value) = 0;
    PELORA_UNUSED_SLOT(get_IsProtected);
    virtual HRESULT get_IsMuted(boolean* value) = 0;
    virtual HRESULT put_IsMuted(boolean value) = 0;
    PELORA_UNUSED_SLOT(get_PlaybackRate);
    PELORA_UNUSED_SLOT(put_PlaybackRate);
    virtual HRESULT get_Volume(double* value) = 0;
    // Ranges from 0 to 1. Muting is a separate property, so the volume is kept while the sound is
    // off.
    virtual HRESULT put_Volume(double value) = 0;
    PELORA_UNUSED_SLOT(get_PlaybackMediaMarkers);
    // The source is opened asynchronously: a successful put_Source does not yet mean playable
    // media. The outcome arrives either here or through MediaFailed.
    virtual HRESULT add_MediaOpened(MediaPlayerHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_MediaOpened(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(add_MediaEnded);
    PELORA_UNUSED_SLOT(remove_MediaEnded);
    virtual HRESULT add_MediaFailed(MediaFailedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_MediaFailed(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(add_CurrentStateChanged);
    PELORA_UNUSED_SLOT(remove_CurrentStateChanged);
    PELORA_UNUSED_SLOT(add_PlaybackMediaMarkerReached);
    PELORA_UNUSED_SLOT(remove_PlaybackMediaMarkerReached);
    PELORA_UNUSED_SLOT(add_MediaPlayerRateChanged);
    PELORA_UNUSED_SLOT(remove_MediaPlayerRateChanged);
    PELORA_UNUSED_SLOT(add_VolumeChanged);
    PELORA_UNUSED_SLOT(remove_VolumeChanged);
    PELORA_UNUSED_SLOT(add_SeekCompleted);
    PELORA_UNUSED_SLOT(remove_SeekCompleted);
    PELORA_UNUSED_SLOT(add_BufferingStarted);
    PELORA_UNUSED_SLOT(remove_BufferingStarted);
    PELORA_UNUSED_SLOT(add_BufferingEnded);
    PELORA_UNUSED_SLOT(remove_BufferingEnded);
    // Entry 45 of the table, after 6 of IInspectable and 39 above. With one line lost, it would
    // become entry 44 and call remove_BufferingEnded without a proper token.
    virtual HRESULT Play() = 0;
    virtual HRESULT Pause() = 0;
};
__CRT_UUID_DECL(IMediaPlayer, 0x381a83cb, 0x6fff, 0x499b, 0x8d, 0x64, 0x28, 0x85, 0xdf, 0xc1, 0x24, 0x9e)

struct IMediaPlayer3 : IInspectable {
    PELORA_UNUSED_SLOT(add_IsMutedChanged);
    PELORA_UNUSED_SLOT(remove_IsMutedChanged);
    PELORA_UNUSED_SLOT(add_SourceChanged);
    PELORA_UNUSED_SLOT(remove_SourceChanged);
    virtual HRESULT get_AudioBalance(double* value) = 0;
    // Runs from -1, fully left, to 1, fully right, with 0 in the middle.
    virtual HRESULT put_AudioBalance(double value) = 0;
    PELORA_UNUSED_SLOT(get_RealTimePlayback);
    // Trades buffering for low latency.
    virtual HRESULT put_RealTimePlayback(boolean value) = 0;
    PELORA_UNUSED_SLOT(get_StereoscopicVideoRenderMode);
    // Stereo has to be chosen for the player to produce separate pictures for the two eyes.
    virtual HRESULT put_StereoscopicVideoRenderMode(StereoscopicVideoRenderMode value) = 0;
    PELORA_UNUSED_SLOT(get_BreakManager);
    virtual HRESULT get_CommandManager(IMediaPlaybackCommandManager** value) = 0;
    PELORA_UNUSED_SLOT(get_AudioDevice);
    PELORA_UNUSED_SLOT(put_AudioDevice);
    PELORA_UNUSED_SLOT(get_TimelineController);
    PELORA_UNUSED_SLOT(put_TimelineController);
    PELORA_UNUSED_SLOT(get_TimelineControllerPositionOffset);
    PELORA_UNUSED_SLOT(put_TimelineControllerPositionOffset);
    // The session belongs to the player and reports on whatever it is playing. Get returns an
    // owned reference to it.
    virtual HRESULT get_PlaybackSession(IMediaPlaybackSession** value) = 0;
};
__CRT_UUID_DECL(IMediaPlayer3, 0xee0660da, 0x031b, 0x4feb, 0xbd, 0x9b, 0x92, 0xe0, 0xa0, 0xa8, 0xd2, 0x99)

// Frame-server mode, from Windows 10 build 15063 on.
struct IMediaPlayer5 : IInspectable {
    // Raised only while the frame server is enabled. The event carries no picture: the handler, or
    // code that it wakes, fetches the frame with a copy call.
    virtual HRESULT add_VideoFrameAvailable(MediaPlayerHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_VideoFrameAvailable(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(get_IsVideoFrameServerEnabled);
    // Switches the player from presenting the video itself to handing out frames.
    virtual HRESULT put_IsVideoFrameServerEnabled(boolean value) = 0;
    // Copies the current frame into the caller's surface, which has to be wrapped as
    // IDirect3DSurface first. Where the system lacks this interface, As throws E_NOINTERFACE
    // before any method is called.
    virtual HRESULT CopyFrameToVideoSurface(IDirect3DSurface* destination) = 0;
    PELORA_UNUSED_SLOT(CopyFrameToVideoSurfaceWithTargetRectangle);
    virtual HRESULT CopyFrameToStereoscopicVideoSurfaces(IDirect3DSurface* leftEye,
                                                         IDirect3DSurface* rightEye) = 0;
};
__CRT_UUID_DECL(IMediaPlayer5, 0xcfe537fd, 0xf86a, 0x4446, 0xbf, 0x4d, 0xc8, 0xe7, 0x92, 0xb7, 0xb4, 0xb3)

struct IMediaPlayerSource2 : IInspectable {
    PELORA_UNUSED_SLOT(get_Source);
    // Takes a playback item after a query for IMediaPlaybackSource. The source is set on this
    // interface, while Play and Pause are on IMediaPlayer of the same object.
    virtual HRESULT put_Source(IMediaPlaybackSource* value) = 0;
};
__CRT_UUID_DECL(IMediaPlayerSource2, 0x82449b9f, 0x7322, 0x4c0b, 0xb0, 0x3b, 0x3e, 0x69, 0xa4, 0x82, 0x60,
                0xc5)
