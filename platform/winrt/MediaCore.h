/*
 * Describes what can be played and what is inside it. The statics make a source from an adaptive
 * source, a stream or an address, and the source is then handed on as an opaque object. Tracks
 * found in it are queried for their language, name and encoding. Timed metadata tracks raise an
 * event for a cue, which leads from the event arguments to the cue, its lines and their text.
 * Declaration order matters twice: within an interface it is the method table, and between types
 * an id must be declared before code that asks for it.
 */
#pragma once

// Windows.Media.Core and Windows.Media.MediaProperties: sources, tracks and cues.

#include "platform/winrt/AdaptiveStreaming.h"

// Numbered from 0 in the platform's order, so Subtitle is 5 and ImageSubtitle is 6. A name
// inserted in the middle would shift the meaning of those after it.
enum class TimedMetadataKind : INT32 {
    Caption,
    Chapter,
    Custom,
    Data,
    Description,
    Subtitle,
    ImageSubtitle,
    Speech
};

// The handlers below take a track pointer, and the track's methods take those handlers, so one
// side has to be named before it is defined.
struct ITimedMetadataTrack;

struct IMediaExtension : IInspectable {
    // The platform calls this on an extension to hand over its configuration. An implementing
    // class has to override it, since it is pure virtual.
    virtual HRESULT SetProperties(IPropertySet* properties) = 0;
};
__CRT_UUID_DECL(IMediaExtension, 0x07915118, 0x45df, 0x442b, 0x8a, 0x3f, 0xf7, 0x82, 0x6a, 0x63, 0x70, 0xab)

struct IMediaSource2 : IInspectable {};
// Nothing is called on a source directly. It is kept as this type because that is what
// IMediaPlaybackItemFactory::Create accepts.
__CRT_UUID_DECL(IMediaSource2, 0x2eb61048, 0x655f, 0x4c37, 0xb8, 0x13, 0xb4, 0xe4, 0x5d, 0xfa, 0x0a, 0xbe)

struct IMediaSourceStatics : IInspectable {
    virtual HRESULT CreateFromAdaptiveMediaSource(IAdaptiveMediaSource* adaptiveSource,
                                                  IMediaSource2** source) = 0;
    PELORA_UNUSED_SLOT(CreateFromMediaStreamSource);
    PELORA_UNUSED_SLOT(CreateFromMseStreamSource);
    PELORA_UNUSED_SLOT(CreateFromIMediaSource);
    PELORA_UNUSED_SLOT(CreateFromStorageFile);
    // A stream has no file name to judge by, so the content type tells the platform which format
    // to expect.
    virtual HRESULT CreateFromStream(IRandomAccessStream* stream, HSTRING contentType,
                                     IMediaSource2** source) = 0;
    PELORA_UNUSED_SLOT(CreateFromStreamReference);
    // Entry 13 of the table: six of IInspectable, then seven methods from
    // CreateFromAdaptiveMediaSource to CreateFromStreamReference.
    virtual HRESULT CreateFromUri(IUriRuntimeClass* uri, IMediaSource2** source) = 0;
};
__CRT_UUID_DECL(IMediaSourceStatics, 0xf77d6fa4, 0x4652, 0x410e, 0xb1, 0xd8, 0xe9, 0xa5, 0xe2, 0x45, 0xa4,
                0x5c)

struct IMediaRatio : IInspectable {
    // In this interface and the two encoding interfaces below, the setter comes before the getter.
    // Swapping such a pair would pass the address of the result as the new value.
    PELORA_UNUSED_SLOT(put_Numerator);
    virtual HRESULT get_Numerator(UINT32* value) = 0;
    PELORA_UNUSED_SLOT(put_Denominator);
    // A frame rate is a fraction so that rates like 30000 / 1001, about 29.97, stay exact. Check
    // for zero before dividing.
    virtual HRESULT get_Denominator(UINT32* value) = 0;
};
__CRT_UUID_DECL(IMediaRatio, 0xd2d0fee5, 0x8929, 0x401d, 0xac, 0x78, 0x7d, 0x35, 0x7e, 0x37, 0x81, 0x63)

struct IVideoEncodingProperties : IInspectable {
    PELORA_UNUSED_SLOT(put_Bitrate);
    virtual HRESULT get_Bitrate(UINT32* value) = 0;
    PELORA_UNUSED_SLOT(put_Width);
    virtual HRESULT get_Width(UINT32* value) = 0;
    PELORA_UNUSED_SLOT(put_Height);
    virtual HRESULT get_Height(UINT32* value) = 0;
    // Yields an object and not a number: Get returns a ComPtr, and both parts of the ratio take a
    // further call each.
    virtual HRESULT get_FrameRate(IMediaRatio** value) = 0;
};
__CRT_UUID_DECL(IVideoEncodingProperties, 0x76ee6c9a, 0x37c2, 0x4f2a, 0x88, 0x0a, 0x12, 0x82, 0xbb, 0xb4,
                0x37, 0x3d)

struct IAudioEncodingProperties : IInspectable {
    PELORA_UNUSED_SLOT(put_Bitrate);
    virtual HRESULT get_Bitrate(UINT32* value) = 0;
    PELORA_UNUSED_SLOT(put_ChannelCount);
    virtual HRESULT get_ChannelCount(UINT32* value) = 0;
    PELORA_UNUSED_SLOT(put_SampleRate);
    virtual HRESULT get_SampleRate(UINT32* value) = 0;
    PELORA_UNUSED_SLOT(put_BitsPerSample);
    virtual HRESULT get_BitsPerSample(UINT32* value) = 0;
};
__CRT_UUID_DECL(IAudioEncodingProperties, 0x62bc7a16, 0x005c, 0x4b3b, 0x8a, 0x0b, 0x0a, 0x09, 0x0e, 0x96,
                0x87, 0xf3)

struct IMediaTrack : IInspectable {
    PELORA_UNUSED_SLOT(get_Id);
    // What video and audio tracks have in common. The track lists hand out this interface, and the
    // specific one below is reached by a query on the same object.
    virtual HRESULT get_Language(HSTRING* value) = 0;
};
__CRT_UUID_DECL(IMediaTrack, 0x03e1fafc, 0xc931, 0x491a, 0xb4, 0x6b, 0xc1, 0x0e, 0xe8, 0xc2, 0x56, 0xb7)

struct IVideoTrack : IInspectable {
    PELORA_UNUSED_SLOT(add_OpenFailed);
    PELORA_UNUSED_SLOT(remove_OpenFailed);
    // Same position as in IAudioTrack, but with another result type. The two interfaces cannot
    // stand in for each other, although their tables look alike.
    virtual HRESULT GetEncodingProperties(IVideoEncodingProperties** value) = 0;
    PELORA_UNUSED_SLOT(get_PlaybackItem);
    virtual HRESULT get_Name(HSTRING* value) = 0;
};
__CRT_UUID_DECL(IVideoTrack, 0x99f3b7f3, 0xe298, 0x4396, 0xbb, 0x6a, 0xa5, 0x1b, 0xe6, 0xa2, 0xa2, 0x0a)

struct IAudioTrack : IInspectable {
    PELORA_UNUSED_SLOT(add_OpenFailed);
    PELORA_UNUSED_SLOT(remove_OpenFailed);
    virtual HRESULT GetEncodingProperties(IAudioEncodingProperties** value) = 0;
    PELORA_UNUSED_SLOT(get_PlaybackItem);
    virtual HRESULT get_Name(HSTRING* value) = 0;
};
__CRT_UUID_DECL(IAudioTrack, 0xf23b6e77, 0x3ef7, 0x40de, 0xb9, 0x43, 0x06, 0x8b, 0x13, 0x21, 0x70, 0x1d)

struct ISingleSelectMediaTrackList : IInspectable {
    PELORA_UNUSED_SLOT(add_SelectedIndexChanged);
    PELORA_UNUSED_SLOT(remove_SelectedIndexChanged);
    // The selection belongs to a track list, which answers this interface too, and the index
    // counts within that list.
    virtual HRESULT put_SelectedIndex(INT32 value) = 0;
    // Signed because -1 means that no track is selected. FindElement takes such an index as it is:
    // -1 fails its first test, and the result is null.
    virtual HRESULT get_SelectedIndex(INT32* value) = 0;
};
__CRT_UUID_DECL(ISingleSelectMediaTrackList, 0x77206f1f, 0xc34f, 0x494f, 0x80, 0x77, 0x2b, 0xad, 0x9f, 0xf4,
                0xec, 0xf1)

struct ITimedTextLine : IInspectable {
    virtual HRESULT get_Text(HSTRING* value) = 0;
};
__CRT_UUID_DECL(ITimedTextLine, 0x978d7ce2, 0x7308, 0x4c66, 0xbe, 0x50, 0x65, 0x77, 0x72, 0x89, 0xf5, 0xdf)

using TimedTextLineList = IVector<ITimedTextLine*>;
// A cue's lines come as an IVector and not as an IVectorView. Both begin with GetAt and get_Size,
// yet their ids differ, so a query for the wrong one fails.
__CRT_UUID_DECL(TimedTextLineList, 0x284f0441, 0xe96d, 0x58ad, 0x91, 0x88, 0x7b, 0xf4, 0x65, 0x14, 0xdf, 0xcc)

struct IMediaCue : IInspectable {};
// The general form of a cue. Only text cues answer ITimedTextCue: an image cue does not, and As
// would throw E_NOINTERFACE for it.
__CRT_UUID_DECL(IMediaCue, 0xc7d15e5d, 0x59dc, 0x431f, 0xa0, 0xee, 0x27, 0x74, 0x43, 0x23, 0xb3, 0x6d)

struct ITimedTextCue : IInspectable {
    PELORA_UNUSED_SLOT(get_CueRegion);
    PELORA_UNUSED_SLOT(put_CueRegion);
    PELORA_UNUSED_SLOT(get_CueStyle);
    PELORA_UNUSED_SLOT(put_CueStyle);
    virtual HRESULT get_Lines(TimedTextLineList** value) = 0;
};
__CRT_UUID_DECL(ITimedTextCue, 0x51c79e51, 0x3b86, 0x494d, 0xb3, 0x59, 0xbb, 0x2e, 0xa7, 0xac, 0xa9, 0xa9)

struct IMediaCueEventArgs : IInspectable {
    // The arguments are borrowed for the duration of the event, while Get returns the cue as an
    // owned reference that may be kept longer.
    virtual HRESULT get_Cue(IMediaCue** value) = 0;
};
__CRT_UUID_DECL(IMediaCueEventArgs, 0xd12f47f7, 0x5fa4, 0x4e68, 0x9f, 0xe5, 0x32, 0x16, 0x0d, 0xce, 0xe5,
                0x7e)

struct ITimedMetadataTrackFailedEventArgs : IInspectable {};
// Empty because it only gives the handler its type. Reading the cause of the failure would need
// its methods declared first.
__CRT_UUID_DECL(ITimedMetadataTrackFailedEventArgs, 0xa57fc9d1, 0x6789, 0x4d4d, 0xb0, 0x7f, 0x84, 0xb4, 0xf3,
                0x1a, 0xcb, 0x70)

using CueHandler = ITypedEventHandler<ITimedMetadataTrack*, IMediaCueEventArgs*>;
__CRT_UUID_DECL(CueHandler, 0x4aac9411, 0xc355, 0x5c95, 0x8c, 0x78, 0x5a, 0x0f, 0x5c, 0xa1, 0xa5, 0x4d)

using TrackFailedHandler = ITypedEventHandler<ITimedMetadataTrack*, ITimedMetadataTrackFailedEventArgs*>;
__CRT_UUID_DECL(TrackFailedHandler, 0x8dc73162, 0x255b, 0x532e, 0xb0, 0xc7, 0x9a, 0x6d, 0x70, 0xb4, 0xbb,
                0x9e)

struct ITimedMetadataTrack : IInspectable {
    // An add and remove pair of this shape is what Subscription takes. Its destructor passes the
    // token from the add method to the matching remove method.
    virtual HRESULT add_CueEntered(CueHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_CueEntered(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(add_CueExited);
    PELORA_UNUSED_SLOT(remove_CueExited);
    virtual HRESULT add_TrackFailed(TrackFailedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_TrackFailed(EventRegistrationToken token) = 0;
    PELORA_UNUSED_SLOT(get_Cues);
    PELORA_UNUSED_SLOT(get_ActiveCues);
    // Tells which sort of cues to expect, before any has arrived.
    virtual HRESULT get_TimedMetadataKind(TimedMetadataKind* value) = 0;
};
__CRT_UUID_DECL(ITimedMetadataTrack, 0x9e6aed9e, 0xf67a, 0x49a9, 0xb3, 0x30, 0xcf, 0x03, 0xb0, 0xe9, 0xcf,
                0x07)

struct ITimedMetadataTrack2 : IInspectable {
    PELORA_UNUSED_SLOT(get_PlaybackItem);
    // A track's name sits on this second interface. Get queries for it by itself, so a ComPtr to
    // ITimedMetadataTrack can be passed as the object.
    virtual HRESULT get_Name(HSTRING* value) = 0;
};
__CRT_UUID_DECL(ITimedMetadataTrack2, 0x21b4b648, 0x9f9d, 0x40ba, 0xa8, 0xf3, 0x1a, 0x92, 0x75, 0x3a, 0xef,
                0x0b)
