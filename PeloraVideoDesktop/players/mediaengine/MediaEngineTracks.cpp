/*
 * Answers track queries and switches tracks, sending text to textTracks_ and video or audio to a
 * short-lived EngineStreams view of the engine. Calls that use such a view hold the player lock,
 * while the text calls return before taking it.
 */
#include "PeloraVideoDesktop/players/mediaengine/MediaEngineBase.h"

namespace Quen::Win8MediaFoundationEngine {

EngineStreams MediaEngineBase::GetStreams(TrackType type) {
    if (type == TrackType::Video && HasVideo()) return {extendedEngine_.Get(), MFMediaType_Video};
    if (type == TrackType::Audio && HasAudio()) return {extendedEngine_.Get(), MFMediaType_Audio};
    // Text, or a type that the engine is not playing, gets a view without an engine, which callers
    // use without checking.
    return {nullptr, GUID_NULL};
}

bool MediaEngineBase::IsChangedTracks(TrackType type) {
    if (type == TrackType::Text) return textTracks_.HaveTracksChanged();
    // One flag serves both types, so a change to either is reported for video and audio alike.
    return (type == TrackType::Video || type == TrackType::Audio) && media_.haveTracksChanged;
}

int32_t MediaEngineBase::GetTrackCount(TrackType type) {
    if (type == TrackType::Text) return textTracks_.Count();
    std::lock_guard hold(lock_);
    return GetStreams(type).CountStreams();
}

bool MediaEngineBase::GetTrackInfo(TrackType type, int32_t index, TrackInfo& info) {
    if (type == TrackType::Text) return textTracks_.GetInfo(index, info);
    if (type != TrackType::Video && type != TrackType::Audio) return false;
    // A stream is described also while the engine plays none of its type.
    std::lock_guard hold(lock_);
    const GUID& majorType = type == TrackType::Video ? MFMediaType_Video : MFMediaType_Audio;
    if (!EngineStreams(extendedEngine_.Get(), majorType).GetStreamInfo(index, info)) return false;
    // Goes through GetStreams, unlike the description above, so that the selection is judged by
    // what the engine plays.
    info.isActive = index == GetStreams(type).GetSelectedStream();
    return true;
}

bool MediaEngineBase::SetActiveTrack(TrackType type, int32_t index) {
    if (type == TrackType::Text) return textTracks_.Select(index);
    std::lock_guard hold(lock_);
    if (!GetStreams(type).SelectStream(index)) return false;
    // A playing engine moves on to new frames by itself.
    if (type == TrackType::Video && !isPlaying_) {
        // Gets a paused engine to show a frame of the new stream, which may have the old one's time.
        presentationTimeHns_ = Pelora::kNoTime;
        // FALSE steps backward.
        extendedEngine_->FrameStep(FALSE);
        Play();
        Pause();
    }
    return true;
}

}  // namespace Quen::Win8MediaFoundationEngine
