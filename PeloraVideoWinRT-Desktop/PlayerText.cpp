/*
 * Lists and selects subtitle and caption tracks and turns their cues into text. Two numberings are
 * in use: a position counts text tracks only, while a list index counts all timed metadata tracks
 * of the item. Tracks are described by position, but the id in their TrackInfo is the list index,
 * which is what SelectTextTrack takes. Cues of the selected track pass from OnCueEntered to
 * SetPendingCue and wait there for LatchChanges.
 */
#include "PeloraVideoWinRT-Desktop/PlayerInstance.h"

namespace Pelora::WinRT {
namespace {

using PresentationMode = TimedMetadataTrackPresentationMode;

bool IsTextTrack(ITimedMetadataTrack* track) {
    const TimedMetadataKind kind = Get(track, &ITimedMetadataTrack::get_TimedMetadataKind);
    return kind == TimedMetadataKind::Subtitle || kind == TimedMetadataKind::Caption;
}

HString JoinLines(const ComPtr<IMediaCue>& cue) {
    const auto lines = Get(cue, &ITimedTextCue::get_Lines);
    std::wstring text;
    for (UINT32 index = 0; index < SizeOf(lines); ++index) {
        // Breaks go between lines only: "A" and "B" give "A\nB", and a cue without lines gives an
        // empty text.
        if (index > 0) text += L'\n';
        text += Get(ElementAt(lines, index), &ITimedTextLine::get_Text).View();
    }
    return HString(text);
}

}  // namespace

// For a list of data, caption and subtitle tracks, the caption gets position 0 and the subtitle
// position 1, while their list indexes are 1 and 2.
std::vector<ComPtr<ITimedMetadataTrack>> PlayerInstance::ListTextTracks() const {
    const auto list = MetadataTracks();
    std::vector<ComPtr<ITimedMetadataTrack>> tracks;
    for (UINT32 index = 0; index < SizeOf(list); ++index) {
        if (const auto track = ElementAt(list, index); IsTextTrack(track.Get())) tracks.push_back(track);
    }
    return tracks;
}

ComPtr<ITimedMetadataTrack> PlayerInstance::FindTextTrack(int32_t position) const {
    const auto tracks = ListTextTracks();
    return position >= 0 && position < std::ssize(tracks) ? tracks[position] : nullptr;
}

ComPtr<ITimedMetadataTrack> PlayerInstance::GetTextTrack(int32_t listIndex) const {
    const auto track = FindElement(MetadataTracks(), listIndex);
    return track && IsTextTrack(track.Get()) ? track : nullptr;
}

// Compares object identity, because two interface pointers to one COM object need not be equal.
int32_t PlayerInstance::IndexOfTextTrack(ITimedMetadataTrack* track) const {
    const auto list = MetadataTracks();
    for (UINT32 index = 0; index < SizeOf(list); ++index) {
        if (IsSameObject(ElementAt(list, index).Get(), track)) return static_cast<int32_t>(index);
    }
    return -1;
}

std::optional<TrackInfo> PlayerInstance::GetTextTrackInfo(int32_t position) const {
    const auto track = FindTextTrack(position);
    const int32_t id = IndexOfTextTrack(track.Get());
    // Covers a position without a track as well as a track that has since left the list.
    if (id < 0) return std::nullopt;
    return TrackInfo{id, IsSameObject(track.Get(), selectedTextTrack_.Get()),
                     std::wstring(Get(track, &ITimedMetadataTrack2::get_Name).View()),
                     std::wstring(Get(track, &IMediaTrack::get_Language).View())};
}

// A negative index means no text track and succeeds. An index that names no text track returns
// false, with the earlier track already deselected.
bool PlayerInstance::SelectTextTrack(int32_t listIndex) {
    DeselectTextTrack();
    const auto track = GetTextTrack(listIndex);
    if (listIndex >= 0 && !track) return false;
    SetPendingCue({});
    if (!track) return true;

    {
        std::lock_guard hold(tracksLock_);
        // Set before the events are attached, since OnCueEntered drops cues from a track other
        // than this one.
        selectedTextTrack_ = track;
    }
    textTrackEvents_.emplace_back(track, &ITimedMetadataTrack::add_CueEntered,
                                  &ITimedMetadataTrack::remove_CueEntered,
                                  ThroughGate(&PlayerInstance::OnCueEntered));
    textTrackEvents_.emplace_back(track, &ITimedMetadataTrack::add_TrackFailed,
                                  &ITimedMetadataTrack::remove_TrackFailed,
                                  ThroughGate(&PlayerInstance::OnTextTrackFailed));
    // Last, because a cue may follow at once. A hidden track raises its events and draws nothing.
    Call(MetadataTracks(), &IMediaPlaybackTimedMetadataTrackList::SetPresentationMode, listIndex,
         PresentationMode::Hidden);
    return true;
}

void PlayerInstance::DeselectTextTrack() {
    ComPtr<ITimedMetadataTrack> track;
    {
        std::lock_guard hold(tracksLock_);
        // From here on late cues are ignored. The events are cleared after the lock is released,
        // because a running OnCueEntered may be waiting for it.
        track.Swap(selectedTextTrack_);
    }
    textTrackEvents_.clear();
    // Looked up anew, as the list may have changed since the selection. A track no longer in it
    // needs no change of mode.
    if (const int32_t listIndex = track ? IndexOfTextTrack(track.Get()) : -1; listIndex >= 0) {
        Call(MetadataTracks(), &IMediaPlaybackTimedMetadataTrackList::SetPresentationMode, listIndex,
             PresentationMode::Disabled);
    }
}

void PlayerInstance::SetPendingCue(HString text) {
    std::lock_guard hold(flagsLock_);
    // The same text twice in a row raises no second flag. The comparison has to come before the
    // move below.
    if (text.View() != pendingCue_.View()) pendingChanges_ |= kCueTextChanged;
    pendingCue_ = std::move(text);
}

// The end of a cue is not handled: its text stays until the next one.
void PlayerInstance::OnCueEntered(ITimedMetadataTrack* sender, IMediaCueEventArgs* arguments) {
    if (!IsTextTrack(sender)) return;
    // Built before the lock is taken, since it calls into the platform line by line.
    HString text = JoinLines(Get(arguments, &IMediaCueEventArgs::get_Cue));
    // A cue that was on its way when its track was deselected would otherwise show for ever.
    std::lock_guard hold(tracksLock_);
    // SetPendingCue takes flagsLock_ while tracksLock_ is held, so code that holds flagsLock_ must
    // not take tracksLock_.
    if (IsSameObject(sender, selectedTextTrack_.Get())) SetPendingCue(std::move(text));
}

}  // namespace Pelora::WinRT
