/*
 * Declares the platform's adaptive streaming interfaces as vtable layouts with their interface
 * IDs. Calls go by slot position, so each method must stay in its place, and the methods not
 * called here are held open by placeholders. The statics interface starts an operation whose
 * result carries a status and the source. The source then raises DownloadRequested, whose
 * arguments lead to a result object through which a handler can supply the resource itself.
 */
#pragma once

// Windows.Media.Streaming.Adaptive.

#include "platform/winrt/Http.h"

// The platform passes these as plain numbers counted from 0, so the order is fixed:
// ManifestParseFailure is 2, and an entry put in before it would shift it and all that follow.
enum class AdaptiveMediaSourceCreationStatus : INT32 {
    Success,
    ManifestDownloadFailure,
    ManifestParseFailure,
    UnsupportedManifestContentType,
    UnsupportedManifestVersion,
    UnsupportedManifestProfile,
    UnknownFailure
};
// Numbered by position as well: Key is 3 and InitializationVector is 4.
enum class AdaptiveMediaSourceResourceType : INT32 {
    Manifest,
    InitializationSegment,
    MediaSegment,
    Key,
    InitializationVector,
    MediaSegmentIndex
};

// Declared early because the handler type below names the source as its sender, while the source's
// own methods take that handler.
struct IAdaptiveMediaSource;

// IInspectable fills slots 0 to 5, so get_ResourceUri is slot 6 and put_InputStream slot 9.
// Without one of the placeholders before it, a call to put_InputStream would land on
// get_InputStream.
struct IAdaptiveMediaSourceDownloadResult : IInspectable {
    PELORA_UNUSED_SLOT(get_ResourceUri);
    PELORA_UNUSED_SLOT(put_ResourceUri);
    PELORA_UNUSED_SLOT(get_InputStream);
    virtual HRESULT put_InputStream(IInputStream* value) = 0;
    PELORA_UNUSED_SLOT(get_Buffer);
    virtual HRESULT put_Buffer(IBuffer* value) = 0;
    PELORA_UNUSED_SLOT(get_ContentType);
    PELORA_UNUSED_SLOT(put_ContentType);
    PELORA_UNUSED_SLOT(get_ExtendedStatus);
    virtual HRESULT put_ExtendedStatus(UINT32 value) = 0;
};
// Ties the ID to the type for __uuidof. With a wrong digit the code still compiles, but
// QueryInterface no longer finds the interface.
__CRT_UUID_DECL(IAdaptiveMediaSourceDownloadResult, 0xf4afdc73, 0xbcee, 0x4a6a, 0x9f, 0x0a, 0xfe, 0xc4, 0x1e,
                0x23, 0x39, 0xb0)

struct IAdaptiveMediaSourceDownloadRequestedDeferral : IInspectable {
    // A request whose deferral was taken stays pending until this is called, so failure paths must
    // reach it as well.
    virtual HRESULT Complete() = 0;
};
__CRT_UUID_DECL(IAdaptiveMediaSourceDownloadRequestedDeferral, 0x05c68f64, 0xfa20, 0x4dbd, 0x98, 0x21, 0x4b,
                0xf4, 0xc9, 0xbf, 0x77, 0xab)

struct IAdaptiveMediaSourceDownloadRequestedEventArgs : IInspectable {
    virtual HRESULT get_ResourceType(AdaptiveMediaSourceResourceType* value) = 0;
    virtual HRESULT get_ResourceUri(IUriRuntimeClass** value) = 0;
    PELORA_UNUSED_SLOT(get_ResourceByteRangeOffset);
    PELORA_UNUSED_SLOT(get_ResourceByteRangeLength);
    virtual HRESULT get_Result(IAdaptiveMediaSourceDownloadResult** value) = 0;
    // To be called before the handler returns; otherwise the request goes on as soon as it does.
    virtual HRESULT GetDeferral(IAdaptiveMediaSourceDownloadRequestedDeferral** value) = 0;
};
__CRT_UUID_DECL(IAdaptiveMediaSourceDownloadRequestedEventArgs, 0xc83fdffd, 0x44a9, 0x47a2, 0xbf, 0x96, 0x03,
                0x39, 0x8b, 0x4b, 0xfa, 0xaf)

using DownloadRequestedHandler =
    ITypedEventHandler<IAdaptiveMediaSource*, IAdaptiveMediaSourceDownloadRequestedEventArgs*>;
// Each instance of a generic interface has an ID of its own that depends on the type arguments, so
// changing an argument calls for another ID.
__CRT_UUID_DECL(DownloadRequestedHandler, 0xd3b7dbf1, 0xfd8e, 0x589e, 0x9c, 0x7f, 0xba, 0x67, 0x39, 0x7e,
                0x50, 0xcd)

using BitrateList = IVectorView<UINT32>;
__CRT_UUID_DECL(BitrateList, 0xe5ce1a07, 0x8d33, 0x5007, 0xba, 0x64, 0x7d, 0x25, 0x08, 0xcc, 0xf8, 0x5c)

struct IAdaptiveMediaSource : IInspectable {
    // The boolean of the Windows Runtime is one byte wide, unlike the four-byte BOOL.
    virtual HRESULT get_IsLive(boolean* value) = 0;
    PELORA_UNUSED_SLOT(get_DesiredLiveOffset);
    // Counts in units of 100 ns: three seconds are 30,000,000.
    virtual HRESULT put_DesiredLiveOffset(TimeSpan value) = 0;
    PELORA_UNUSED_SLOT(get_InitialBitrate);
    virtual HRESULT put_InitialBitrate(UINT32 value) = 0;
    PELORA_UNUSED_SLOT(get_CurrentDownloadBitrate);
    PELORA_UNUSED_SLOT(get_CurrentPlaybackBitrate);
    virtual HRESULT get_AvailableBitrates(BitrateList** value) = 0;
    PELORA_UNUSED_SLOT(get_DesiredMinBitrate);
    PELORA_UNUSED_SLOT(put_DesiredMinBitrate);
    PELORA_UNUSED_SLOT(get_DesiredMaxBitrate);
    PELORA_UNUSED_SLOT(put_DesiredMaxBitrate);
    PELORA_UNUSED_SLOT(get_AudioOnlyPlayback);
    PELORA_UNUSED_SLOT(get_InboundBitsPerSecond);
    PELORA_UNUSED_SLOT(get_InboundBitsPerSecondWindow);
    PELORA_UNUSED_SLOT(put_InboundBitsPerSecondWindow);
    // An event takes two slots, one to add and one to remove a handler, so these placeholders come
    // in pairs.
    PELORA_UNUSED_SLOT(add_DownloadBitrateChanged);
    PELORA_UNUSED_SLOT(remove_DownloadBitrateChanged);
    PELORA_UNUSED_SLOT(add_PlaybackBitrateChanged);
    PELORA_UNUSED_SLOT(remove_PlaybackBitrateChanged);
    // The source keeps a reference to the handler until it is removed with this token, so a
    // handler that owns the source would keep both alive.
    virtual HRESULT add_DownloadRequested(DownloadRequestedHandler* handler,
                                          EventRegistrationToken* token) = 0;
    virtual HRESULT remove_DownloadRequested(EventRegistrationToken token) = 0;
};
__CRT_UUID_DECL(IAdaptiveMediaSource, 0x4c7332ef, 0xd39f, 0x4396, 0xb4, 0xd9, 0x04, 0x39, 0x57, 0xa7, 0xc9,
                0x64)

struct IAdaptiveMediaSourceCorrelatedTimes : IInspectable {
    PELORA_UNUSED_SLOT(get_Position);
    PELORA_UNUSED_SLOT(get_PresentationTimeStamp);
    // Success with a null pointer means that there is no value, so the pointer needs a check
    // besides the HRESULT.
    virtual HRESULT get_ProgramDateTime(OptionalDateTime** value) = 0;
};
__CRT_UUID_DECL(IAdaptiveMediaSourceCorrelatedTimes, 0x05108787, 0xe032, 0x48e1, 0xab, 0x8d, 0x00, 0x2b, 0x0b,
                0x30, 0x51, 0xdf)

struct IAdaptiveMediaSource3 : IInspectable {
    // IAdaptiveMediaSource3 is reached by QueryInterface on the source object, which can fail
    // where the system does not offer it. Null here means no value, too.
    virtual HRESULT get_MinLiveOffset(OptionalTimeSpan** value) = 0;
    PELORA_UNUSED_SLOT(get_MaxSeekableWindowSize);
    PELORA_UNUSED_SLOT(get_DesiredSeekableWindowSize);
    PELORA_UNUSED_SLOT(put_DesiredSeekableWindowSize);
    PELORA_UNUSED_SLOT(get_Diagnostics);
    virtual HRESULT GetCorrelatedTimes(IAdaptiveMediaSourceCorrelatedTimes** value) = 0;
};
__CRT_UUID_DECL(IAdaptiveMediaSource3, 0xba7023fd, 0xc334, 0x461b, 0xa3, 0x6e, 0xc9, 0x9f, 0x54, 0xf7, 0x17,
                0x4a)

struct IAdaptiveMediaSourceCreationResult : IInspectable {
    // To be read before the source is used: the operation itself can complete without error
    // although no source could be made.
    virtual HRESULT get_Status(AdaptiveMediaSourceCreationStatus* value) = 0;
    virtual HRESULT get_MediaSource(IAdaptiveMediaSource** value) = 0;
};
__CRT_UUID_DECL(IAdaptiveMediaSourceCreationResult, 0x4686b6b2, 0x800f, 0x4e31, 0x90, 0x93, 0x76, 0xd4, 0x78,
                0x20, 0x13, 0xe7)

using AdaptiveCreationOperation = IAsyncOperation<IAdaptiveMediaSourceCreationResult*>;
// The operation and its completion handler are separate interfaces, so each gets an ID.
__CRT_UUID_DECL(AdaptiveCreationOperation, 0xbe0bcc1d, 0xd606, 0x59d2, 0xb2, 0xf9, 0xff, 0x20, 0x45, 0x43,
                0xda, 0x12)
__CRT_UUID_DECL(AdaptiveCreationOperation::CompletedHandler, 0xbd68cc00, 0x724c, 0x5a76, 0xa4, 0x37, 0x14,
                0x64, 0xeb, 0xdd, 0xa4, 0xac)

struct IAdaptiveMediaSourceStatics : IInspectable {
    PELORA_UNUSED_SLOT(IsContentTypeSupported);
    virtual HRESULT CreateFromUriAsync(IUriRuntimeClass* uri, AdaptiveCreationOperation** operation) = 0;
    // The source downloads through the given client, so the client's headers and filters apply to
    // its requests.
    virtual HRESULT CreateFromUriWithDownloaderAsync(IUriRuntimeClass* uri, IHttpClient* client,
                                                     AdaptiveCreationOperation** operation) = 0;
};
__CRT_UUID_DECL(IAdaptiveMediaSourceStatics, 0x50a6bd5d, 0x66ef, 0x4cd3, 0x95, 0x79, 0x9e, 0x66, 0x05, 0x07,
                0xdc, 0x3f)
