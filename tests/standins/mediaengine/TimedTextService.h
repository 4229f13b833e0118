#pragma once

#include "platform/TimedText.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Pelora::Testing {

struct TextCue {
    double startSeconds = 0;
    double endSeconds = 0;
    std::vector<std::wstring> lines;
    // The bytes of a metadata cue, as UTF-16 without a terminator.
    std::wstring data;
};

struct TextTrack {
    DWORD id = 0;
    std::wstring label;
    std::wstring language;
    MF_TIMED_TEXT_TRACK_KIND kind = MF_TIMED_TEXT_TRACK_KIND_SUBTITLES;
    bool isActive = false;
    std::vector<TextCue> cues;
};

// The engine's timed text. Any thread may call it; only Notify calls out.
class TimedTextService final : public ComObject<IMFTimedText> {
public:
    // It is called, with no lock held, when Notify has work to do.
    explicit TimedTextService(std::function<void()> wake);

    void Add(TextTrack track);
    void Remove(DWORD trackId);
    // Reports the changes of tracks, and the cues that the position has left and entered.
    void Notify(double positionSeconds);

    STDMETHODIMP RegisterNotifications(IMFTimedTextNotify* notify) override;
    STDMETHODIMP SelectTrack(DWORD trackId, BOOL selected) override;
    STDMETHODIMP GetTracks(IMFTimedTextTrackList** tracks) override { return GetTextTracks(tracks); }
    STDMETHODIMP GetTextTracks(IMFTimedTextTrackList** tracks) override;

    STDMETHODIMP AddDataSource(IMFByteStream*, LPCWSTR, LPCWSTR, MF_TIMED_TEXT_TRACK_KIND, BOOL,
                               DWORD*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP AddDataSourceFromUrl(LPCWSTR, LPCWSTR, LPCWSTR, MF_TIMED_TEXT_TRACK_KIND, BOOL,
                                      DWORD*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP AddTrack(LPCWSTR, LPCWSTR, MF_TIMED_TEXT_TRACK_KIND, IMFTimedTextTrack**) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP RemoveTrack(IMFTimedTextTrack*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCueTimeOffset(double*) override { return E_NOTIMPL; }
    STDMETHODIMP SetCueTimeOffset(double) override { return E_NOTIMPL; }
    STDMETHODIMP GetActiveTracks(IMFTimedTextTrackList**) override { return E_NOTIMPL; }
    STDMETHODIMP GetMetadataTracks(IMFTimedTextTrackList**) override { return E_NOTIMPL; }
    STDMETHODIMP SetInBandEnabled(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP_(BOOL) IsInBandEnabled() override { return TRUE; }

    class Track;

private:
    using Notification = std::function<void(IMFTimedTextNotify&)>;

    ~TimedTextService() override;
    void QueueCueChanges(double positionSeconds, MF_TIMED_TEXT_CUE_EVENT event);

    const std::function<void()> wake_;
    std::mutex mutex_;
    ComPtr<IMFTimedTextNotify> notify_;
    std::vector<ComPtr<Track>> tracks_;
    std::vector<Notification> pending_;
};

}  // namespace Pelora::Testing
