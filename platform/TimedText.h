/*
 * Declares the COM interfaces, enumerations and identifiers through which a program adds, selects
 * and reads subtitle tracks in Media Foundation. IMFTimedText is the entry point: it takes sources
 * and hands out lists of tracks. Events come back through an IMFTimedTextNotify that the program
 * implements, and a cue delivered there yields its lines and their text. Calls go through vtable
 * slots, so the order and signatures of the methods are a binary contract: moving, dropping or
 * inserting one sends the calls after it to the wrong function.
 */
#pragma once

// Media Foundation's timed text (Windows 10 and later), which MinGW-w64 does not declare.

#include "platform/MediaFoundation.h"

inline constexpr GUID MF_MEDIA_ENGINE_TIMEDTEXT = {
    0x805ea411, 0x92e0, 0x4e59, {0x9b, 0x6e, 0x5c, 0x7d, 0x79, 0x15, 0xe6, 0x4f}};

// The system passes these kinds as plain numbers counted from zero, so METADATA has to stay 3.
enum MF_TIMED_TEXT_TRACK_KIND {
    MF_TIMED_TEXT_TRACK_KIND_UNKNOWN,
    MF_TIMED_TEXT_TRACK_KIND_SUBTITLES,
    MF_TIMED_TEXT_TRACK_KIND_CAPTIONS,
    MF_TIMED_TEXT_TRACK_KIND_METADATA,
};

enum MF_TIMED_TEXT_CUE_EVENT {
    MF_TIMED_TEXT_CUE_EVENT_ACTIVE,
    MF_TIMED_TEXT_CUE_EVENT_INACTIVE,
    MF_TIMED_TEXT_CUE_EVENT_CLEAR,
};

enum MF_TIMED_TEXT_ERROR_CODE {
    MF_TIMED_TEXT_ERROR_CODE_NOERROR,
    MF_TIMED_TEXT_ERROR_CODE_FATAL,
    MF_TIMED_TEXT_ERROR_CODE_DATA_FORMAT,
    MF_TIMED_TEXT_ERROR_CODE_NETWORK,
    MF_TIMED_TEXT_ERROR_CODE_INTERNAL,
};

enum MF_TIMED_TEXT_TRACK_READY_STATE {
    MF_TIMED_TEXT_TRACK_READY_STATE_NONE,
    MF_TIMED_TEXT_TRACK_READY_STATE_LOADING,
    MF_TIMED_TEXT_TRACK_READY_STATE_LOADED,
    MF_TIMED_TEXT_TRACK_READY_STATE_ERROR,
};

// These stay incomplete, which is enough to pass pointers to them. Calling or releasing one, for
// example the cue list of a track, needs its full definition first.
struct IMFTimedTextCueList;
struct IMFTimedTextRegion;
struct IMFTimedTextStyle;

struct IMFTimedTextBinary : IUnknown {
    virtual HRESULT GetData(const BYTE** data, DWORD* length) = 0;
};
// Ties the IID to the type, so that __uuidof and the helpers built on it can query for the
// interface. It specializes a template at global scope, so it must stay outside any other
// namespace.
__CRT_UUID_DECL(IMFTimedTextBinary, 0x4ae3a412, 0x0545, 0x43c4, 0xbf, 0x6f, 0x6b, 0x97, 0xa5, 0xc6, 0xc4,
                0x32)

struct IMFTimedTextFormattedText : IUnknown {
    virtual HRESULT GetText(LPWSTR* text) = 0;
    virtual DWORD GetSubformattingCount() = 0;
    // The index runs below GetSubformattingCount, and the style covers a run of characters: first
    // 3 with length 4 means characters 3 to 6.
    virtual HRESULT GetSubformatting(DWORD index, DWORD* firstCharacter, DWORD* length,
                                     IMFTimedTextStyle** style) = 0;
};
__CRT_UUID_DECL(IMFTimedTextFormattedText, 0xe13af3c1, 0x4d47, 0x4354, 0xb1, 0xf5, 0xe8, 0x3a, 0xe0, 0xec,
                0xae, 0x60)

struct IMFTimedTextCue : IUnknown {
    virtual DWORD GetId() = 0;
    virtual HRESULT GetOriginalId(LPWSTR* originalId) = 0;
    virtual MF_TIMED_TEXT_TRACK_KIND GetCueKind() = 0;
    // Start and duration are in seconds, not in the 100 ns units of REFERENCE_TIME: a start of
    // 12.5 and a duration of 2 end the cue at 14.5.
    virtual double GetStartTime() = 0;
    virtual double GetDuration() = 0;
    virtual DWORD GetTrackId() = 0;
    virtual HRESULT GetData(IMFTimedTextBinary** data) = 0;
    virtual HRESULT GetRegion(IMFTimedTextRegion** region) = 0;
    virtual HRESULT GetStyle(IMFTimedTextStyle** style) = 0;
    virtual DWORD GetLineCount() = 0;
    virtual HRESULT GetLine(DWORD index, IMFTimedTextFormattedText** line) = 0;
};
__CRT_UUID_DECL(IMFTimedTextCue, 0x1e560447, 0x9a2b, 0x43e1, 0xa9, 0x4c, 0xb0, 0xaa, 0xab, 0xfb, 0xfb, 0xc9)

struct IMFTimedTextTrack : IUnknown {
    virtual DWORD GetId() = 0;
    virtual HRESULT GetLabel(LPWSTR* label) = 0;
    virtual HRESULT SetLabel(LPCWSTR label) = 0;
    virtual HRESULT GetLanguage(LPWSTR* language) = 0;
    virtual MF_TIMED_TEXT_TRACK_KIND GetTrackKind() = 0;
    virtual BOOL IsInBand() = 0;
    virtual HRESULT GetInBandMetadataTrackDispatchType(LPWSTR* dispatchType) = 0;
    virtual BOOL IsActive() = 0;
    virtual MF_TIMED_TEXT_ERROR_CODE GetErrorCode() = 0;
    // The returned HRESULT is the answer itself, the error recorded for the track, so a failure
    // code here does not mean that the call failed.
    virtual HRESULT GetExtendedErrorCode() = 0;
    virtual HRESULT GetDataFormat(GUID* format) = 0;
    virtual MF_TIMED_TEXT_TRACK_READY_STATE GetReadyState() = 0;
    virtual HRESULT GetCueList(IMFTimedTextCueList** cues) = 0;
};
__CRT_UUID_DECL(IMFTimedTextTrack, 0x8822c32d, 0x654e, 0x4233, 0xbf, 0x21, 0xd7, 0xf2, 0xe6, 0x7d, 0x30, 0xd4)

struct IMFTimedTextTrackList : IUnknown {
    virtual DWORD GetLength() = 0;
    // Takes a position below GetLength, whereas GetTrackById takes the identifier that a track
    // reports through GetId.
    virtual HRESULT GetTrack(DWORD index, IMFTimedTextTrack** track) = 0;
    virtual HRESULT GetTrackById(DWORD trackId, IMFTimedTextTrack** track) = 0;
};
__CRT_UUID_DECL(IMFTimedTextTrackList, 0x23ff334c, 0x442c, 0x445f, 0xbc, 0xcc, 0xed, 0xc4, 0x38, 0xaa, 0x11,
                0xe2)

struct IMFTimedTextNotify : IUnknown {
    virtual void TrackAdded(DWORD trackId) = 0;
    virtual void TrackRemoved(DWORD trackId) = 0;
    virtual void TrackSelected(DWORD trackId, BOOL selected) = 0;
    virtual void TrackReadyStateChanged(DWORD trackId) = 0;
    virtual void Error(MF_TIMED_TEXT_ERROR_CODE code, HRESULT extendedCode, DWORD sourceTrackId) = 0;
    // The cue is borrowed for the length of the call, so a receiver that keeps it must take its
    // own reference.
    virtual void Cue(MF_TIMED_TEXT_CUE_EVENT event, double currentTime, IMFTimedTextCue* cue) = 0;
    virtual void Reset() = 0;
};
__CRT_UUID_DECL(IMFTimedTextNotify, 0xdf6b87b6, 0xce12, 0x45db, 0xab, 0xa7, 0x43, 0x2f, 0xe0, 0x54, 0xe5,
                0x7d)

struct IMFTimedText : IUnknown {
    virtual HRESULT RegisterNotifications(IMFTimedTextNotify* notify) = 0;
    virtual HRESULT SelectTrack(DWORD trackId, BOOL selected) = 0;
    virtual HRESULT AddDataSource(IMFByteStream* stream, LPCWSTR label, LPCWSTR language,
                                  MF_TIMED_TEXT_TRACK_KIND kind, BOOL isDefault, DWORD* trackId) = 0;
    virtual HRESULT AddDataSourceFromUrl(LPCWSTR url, LPCWSTR label, LPCWSTR language,
                                         MF_TIMED_TEXT_TRACK_KIND kind, BOOL isDefault, DWORD* trackId) = 0;
    virtual HRESULT AddTrack(LPCWSTR label, LPCWSTR language, MF_TIMED_TEXT_TRACK_KIND kind,
                             IMFTimedTextTrack** track) = 0;
    virtual HRESULT RemoveTrack(IMFTimedTextTrack* track) = 0;
    virtual HRESULT GetCueTimeOffset(double* offset) = 0;
    virtual HRESULT SetCueTimeOffset(double offset) = 0;
    virtual HRESULT GetTracks(IMFTimedTextTrackList** tracks) = 0;
    virtual HRESULT GetActiveTracks(IMFTimedTextTrackList** tracks) = 0;
    virtual HRESULT GetTextTracks(IMFTimedTextTrackList** tracks) = 0;
    virtual HRESULT GetMetadataTracks(IMFTimedTextTrackList** tracks) = 0;
    virtual HRESULT SetInBandEnabled(BOOL enabled) = 0;
    virtual BOOL IsInBandEnabled() = 0;
};
__CRT_UUID_DECL(IMFTimedText, 0x1f2a94c9, 0xa3df, 0x430d, 0x9d, 0x0f, 0xac, 0xd8, 0x5d, 0xdc, 0x29, 0xaf)
