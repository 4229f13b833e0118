#include "tests/standins/mediaengine/TimedTextService.h"

#include "tests/support/ComIdentity.h"

#include <shlwapi.h>

namespace Pelora::Testing {
namespace {

template <class Object, class Interface, class... Arguments>
HRESULT HandOut(Interface** out, Arguments&&... arguments) {
    *out = MakeCom<Object>(std::forward<Arguments>(arguments)...).Detach();
    return *out ? S_OK : E_OUTOFMEMORY;
}

class Line final : public ComObject<IMFTimedTextFormattedText> {
public:
    explicit Line(std::wstring text) : text_(std::move(text)) {}

    STDMETHODIMP GetText(LPWSTR* text) override { return SHStrDupW(text_.c_str(), text); }
    STDMETHODIMP_(DWORD) GetSubformattingCount() override { return 0; }
    STDMETHODIMP GetSubformatting(DWORD, DWORD*, DWORD*, IMFTimedTextStyle**) override {
        return E_INVALIDARG;
    }

private:
    const std::wstring text_;
};

class Binary final : public ComObject<IMFTimedTextBinary> {
public:
    // The mark after the data shows up in the text of a reader that looks for a terminator.
    explicit Binary(const std::wstring& data) : marked_(data + L'#') {}

    STDMETHODIMP GetData(const BYTE** data, DWORD* length) override {
        *data = reinterpret_cast<const BYTE*>(marked_.data());
        *length = (marked_.size() - 1) * sizeof(wchar_t);
        return S_OK;
    }

private:
    const std::wstring marked_;
};

class Cue final : public ComObject<IMFTimedTextCue> {
public:
    Cue(const TextTrack& track, DWORD index)
        : cue_(track.cues[index]), id_(index), trackId_(track.id), kind_(track.kind) {}

    STDMETHODIMP_(DWORD) GetId() override { return id_; }
    STDMETHODIMP GetOriginalId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP_(MF_TIMED_TEXT_TRACK_KIND) GetCueKind() override { return kind_; }
    STDMETHODIMP_(double) GetStartTime() override { return cue_.startSeconds; }
    STDMETHODIMP_(double) GetDuration() override { return cue_.endSeconds - cue_.startSeconds; }
    STDMETHODIMP_(DWORD) GetTrackId() override { return trackId_; }
    STDMETHODIMP GetRegion(IMFTimedTextRegion**) override { return E_NOTIMPL; }
    STDMETHODIMP GetStyle(IMFTimedTextStyle**) override { return E_NOTIMPL; }
    STDMETHODIMP_(DWORD) GetLineCount() override { return cue_.lines.size(); }

    STDMETHODIMP GetData(IMFTimedTextBinary** data) override {
        *data = nullptr;
        return cue_.data.empty() ? S_OK : HandOut<Binary>(data, cue_.data);
    }

    STDMETHODIMP GetLine(DWORD index, IMFTimedTextFormattedText** line) override {
        return index < cue_.lines.size() ? HandOut<Line>(line, cue_.lines[index]) : E_INVALIDARG;
    }

private:
    const TextCue cue_;
    const DWORD id_;
    const DWORD trackId_;
    const MF_TIMED_TEXT_TRACK_KIND kind_;
};

}  // namespace

class TimedTextService::Track final : public ComObject<IMFTimedTextTrack> {
public:
    explicit Track(TextTrack track)
        : content(std::move(track)), isActive(content.isActive), isCueShown(content.cues.size()) {}

    STDMETHODIMP_(DWORD) GetId() override { return content.id; }
    STDMETHODIMP GetLabel(LPWSTR* label) override { return SHStrDupW(content.label.c_str(), label); }
    STDMETHODIMP SetLabel(LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetLanguage(LPWSTR* language) override {
        return SHStrDupW(content.language.c_str(), language);
    }
    STDMETHODIMP_(MF_TIMED_TEXT_TRACK_KIND) GetTrackKind() override { return content.kind; }
    STDMETHODIMP_(BOOL) IsInBand() override { return TRUE; }
    STDMETHODIMP GetInBandMetadataTrackDispatchType(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP_(BOOL) IsActive() override { return isActive; }
    STDMETHODIMP_(MF_TIMED_TEXT_ERROR_CODE) GetErrorCode() override {
        return MF_TIMED_TEXT_ERROR_CODE_NOERROR;
    }
    STDMETHODIMP GetExtendedErrorCode() override { return S_OK; }
    STDMETHODIMP GetDataFormat(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP_(MF_TIMED_TEXT_TRACK_READY_STATE) GetReadyState() override {
        return MF_TIMED_TEXT_TRACK_READY_STATE_LOADED;
    }
    STDMETHODIMP GetCueList(IMFTimedTextCueList**) override { return E_NOTIMPL; }

    const TextTrack content;
    std::atomic<bool> isActive;
    std::vector<bool> isCueShown;  // guarded by the service's mutex
};

namespace {

using Tracks = std::vector<ComPtr<TimedTextService::Track>>;

DWORD FindTrack(const Tracks& tracks, DWORD id) {
    return std::ranges::find(tracks, id, [](const auto& track) { return track->GetId(); }) - tracks.begin();
}

class TrackList final : public ComObject<IMFTimedTextTrackList> {
public:
    explicit TrackList(Tracks tracks) : tracks_(std::move(tracks)) {}

    STDMETHODIMP_(DWORD) GetLength() override { return tracks_.size(); }

    STDMETHODIMP GetTrack(DWORD index, IMFTimedTextTrack** track) override {
        *track = nullptr;
        return index < tracks_.size() ? tracks_[index]->QueryInterface(IID_PPV_ARGS(track)) : E_INVALIDARG;
    }

    STDMETHODIMP GetTrackById(DWORD trackId, IMFTimedTextTrack** track) override {
        return GetTrack(FindTrack(tracks_, trackId), track);
    }

private:
    const Tracks tracks_;
};

}  // namespace

TimedTextService::TimedTextService(std::function<void()> wake) : wake_(std::move(wake)) {}
TimedTextService::~TimedTextService() = default;

void TimedTextService::Add(TextTrack track) {
    {
        std::lock_guard hold(mutex_);
        pending_.push_back([id = track.id](IMFTimedTextNotify& notify) { notify.TrackAdded(id); });
        tracks_.push_back(MakeCom<Track>(std::move(track)));
    }
    wake_();
}

void TimedTextService::Remove(DWORD trackId) {
    {
        std::lock_guard hold(mutex_);
        std::erase_if(tracks_, [&](const auto& track) { return track->GetId() == trackId; });
        pending_.push_back([trackId](IMFTimedTextNotify& notify) { notify.TrackRemoved(trackId); });
    }
    wake_();
}

void TimedTextService::Notify(double positionSeconds) {
    std::unique_lock hold(mutex_);
    QueueCueChanges(positionSeconds, MF_TIMED_TEXT_CUE_EVENT_INACTIVE);
    QueueCueChanges(positionSeconds, MF_TIMED_TEXT_CUE_EVENT_ACTIVE);
    const std::vector<Notification> notifications = std::exchange(pending_, {});
    const ComPtr<IMFTimedTextNotify> notify = notify_;
    hold.unlock();
    if (!notify) return;
    for (const Notification& notification : notifications) notification(*notify.Get());
}

void TimedTextService::QueueCueChanges(double positionSeconds, MF_TIMED_TEXT_CUE_EVENT event) {
    for (const ComPtr<Track>& track : tracks_) {
        for (DWORD index = 0; index < track->content.cues.size(); ++index) {
            const TextCue& cue = track->content.cues[index];
            const bool isDue =
                track->isActive && positionSeconds >= cue.startSeconds && positionSeconds < cue.endSeconds;
            if (isDue == track->isCueShown[index] || isDue != (event == MF_TIMED_TEXT_CUE_EVENT_ACTIVE))
                continue;
            track->isCueShown[index] = isDue;
            pending_.push_back([=, object = MakeCom<Cue>(track->content, index)](IMFTimedTextNotify& notify) {
                notify.Cue(event, positionSeconds, object.Get());
            });
        }
    }
}

HRESULT TimedTextService::RegisterNotifications(IMFTimedTextNotify* notify) {
    if (notify) ReportIdentity("timed text notify", notify);
    std::lock_guard hold(mutex_);
    notify_ = notify;
    return S_OK;
}

HRESULT TimedTextService::SelectTrack(DWORD trackId, BOOL selected) {
    {
        std::lock_guard hold(mutex_);
        const DWORD index = FindTrack(tracks_, trackId);
        if (index == tracks_.size()) return E_INVALIDARG;
        tracks_[index]->isActive = selected;
        pending_.push_back([=](IMFTimedTextNotify& notify) { notify.TrackSelected(trackId, selected); });
    }
    wake_();
    return S_OK;
}

HRESULT TimedTextService::GetTextTracks(IMFTimedTextTrackList** tracks) {
    std::lock_guard hold(mutex_);
    return HandOut<TrackList>(tracks, tracks_);
}

}  // namespace Pelora::Testing
