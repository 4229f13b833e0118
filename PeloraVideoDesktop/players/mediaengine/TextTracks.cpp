/*
 * Lists and switches the text tracks of a media engine and keeps its current cue text. Connect
 * fetches the timed text service and registers the object that collects changes; Update then takes
 * those changes over in one go, and the accessors answer from that copy. The track methods ask the
 * engine afresh through GetList, which gives null until the service is there.
 */
#include "PeloraVideoDesktop/players/mediaengine/TextTracks.h"

namespace Quen::Win8MediaFoundationEngine {
namespace {

std::wstring ReadText(IMFTimedTextTrack* track, HRESULT (IMFTimedTextTrack::*getter)(LPWSTR*)) {
    wchar_t* characters = nullptr;
    if (FAILED((track->*getter)(&characters)) || !characters) return {};
    // The string is allocated for the caller, who must free it. The returned wstring is built
    // before this owner is destroyed, so the copy is complete by then.
    const Pelora::TaskMemory<wchar_t> owner(characters);
    return characters;
}

}  // namespace

void TextTracks::Connect(IUnknown* engine) {
    if (FAILED(MFGetService(engine, MF_MEDIA_ENGINE_TIMEDTEXT,
                            IID_PPV_ARGS(timedText_.ReleaseAndGetAddressOf()))))
        return;
    notify_ = Pelora::MakeCom<MediaEngineTextNotify>();
    if (timedText_ && notify_) timedText_->RegisterNotifications(notify_.Get());
}

int32_t TextTracks::Count() const {
    const auto list = GetList();
    return list ? static_cast<int32_t>(list->GetLength()) : 0;
}

bool TextTracks::GetInfo(int32_t index, Pelora::TrackInfo& info) const {
    const auto list = GetList();
    ComPtr<IMFTimedTextTrack> track;
    if (!list || index < 0 || static_cast<DWORD>(index) >= list->GetLength()) return false;
    if (FAILED(list->GetTrack(index, &track)) || !track) return false;
    info = {static_cast<int32_t>(track->GetId()), track->IsActive() != FALSE,
            ReadText(track.Get(), &IMFTimedTextTrack::GetLabel),
            ReadText(track.Get(), &IMFTimedTextTrack::GetLanguage)};
    return true;
}

bool TextTracks::Select(int32_t id) {
    const auto list = GetList();
    if (!list) return false;
    ComPtr<IMFTimedTextTrack> track;
    if (id >= 0) {
        // An unknown id fails here, before any track has been switched.
        if (FAILED(list->GetTrackById(id, &track)) || !track) return false;
        if (!track->IsActive()) timedText_->SelectTrack(id, TRUE);
    }
    // Runs after the wanted track has been switched on: with tracks 1 and 2 active and id 2, only
    // track 1 is switched off. A negative id switches off every active track found.
    for (DWORD index = 0; index < list->GetLength(); ++index) {
        if (FAILED(list->GetTrack(index, &track)) || !track || !track->IsActive()) continue;
        if (id < 0 || track->GetId() != static_cast<DWORD>(id))
            timedText_->SelectTrack(track->GetId(), FALSE);
    }
    return true;
}

void TextTracks::Update() {
    if (!notify_) return;
    MediaEngineTextNotify::Changes changes = notify_->TakeChanges();
    haveTracksChanged_ = changes.haveTracksChanged;
    hasCueChanged_ = changes.hasCueChanged;
    // Without a cue change the old text stays. Replacing it can invalidate a pointer that
    // CurrentCue gave out earlier.
    if (hasCueChanged_) cueText_ = std::move(changes.cueText);
}

ComPtr<IMFTimedTextTrackList> TextTracks::GetList() const {
    ComPtr<IMFTimedTextTrackList> list;
    if (timedText_) timedText_->GetTextTracks(&list);
    return list;
}

}  // namespace Quen::Win8MediaFoundationEngine
