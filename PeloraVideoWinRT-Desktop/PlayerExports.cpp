/*
 * Turns each exported call on a player handle into an operation on its PlayerInstance. Calls that
 * work directly on the platform's media player or its session go through UnlessClosed. Others,
 * such as those for opening, errors, frames and tracks, go through ToPlayer and reach a closed
 * player too. The exports are noexcept, so an exception that left one would end the process; the
 * operations, which may throw, are therefore handed to Forward or ForwardOr and not called
 * directly.
 */
#include "PeloraVideoWinRT-Desktop/Module.h"
#include "platform/Forward.h"
#include "platform/MediaTime.h"

namespace Pelora::Exports {
namespace {

using namespace WinRT;
using Module::ToPlayer;

// Without a media player the transport and audio exports treat a player as null.
PlayerInstance* UnlessClosed(PlayerHandle handle) noexcept {
    PlayerInstance* const player = ToPlayer(handle);
    return player && player->MediaPlayer() ? player : nullptr;
}

// The fallback also sets the result type: 1.0f makes it float, and the cast narrows the double
// that get_Volume reports.
template <class Result, class Getter>
Result AskMediaPlayer(PlayerHandle handle, Result fallback, Getter getter) noexcept {
    return ForwardOr(fallback, UnlessClosed(handle), [&](PlayerInstance& instance) {
        return static_cast<Result>(Get(instance.MediaPlayer(), getter));
    });
}

// For methods whose only result is success or failure. The failure goes no further than Forward,
// as the export returns nothing.
template <class Method, class... Arguments>
void TellMediaPlayer(PlayerHandle handle, Method method, Arguments... arguments) noexcept {
    Forward(UnlessClosed(handle),
            [&](PlayerInstance& instance) { Call(instance.MediaPlayer(), method, arguments...); });
}

// A null pointer means that the caller does not want this value.
template <class Value>
void WriteIfWanted(const Value& value, Value* out) {
    if (out) *out = value;
}

// Serves both track info exports, which differ only in the getter and the struct. Without info the
// struct is left as it was.
template <class Info>
bool FillInfo(PlayerHandle handle, std::optional<Info> (PlayerInstance::*getter)() const,
              Info* out) noexcept {
    const auto info = Forward(ToPlayer(handle), getter);
    if (info) WriteIfWanted(*info, out);
    // A null struct gives false even when there is info, unlike GetLatestFrame, where each pointer
    // is optional.
    return info && out;
}

}  // namespace

// Uses ToPlayer because a closed player has no media player until it is opened again. The unnamed
// integer belongs to the exported signature and is not passed on.
bool OpenMedia(PlayerHandle player, const wchar_t* url, const wchar_t* headers, int32_t,
               bool highestInitialBitrate, bool tenBitTextures) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::OpenMedia, url, headers, highestInitialBitrate,
                   tenBitTextures);
}

void CloseMedia(PlayerHandle player) noexcept {
    Forward(ToPlayer(player), &PlayerInstance::CloseMedia);
}

// Reaches a closed player as well, so the data can be handed over before a media player exists.
void SetNextAuthData(PlayerHandle player, const AuthData* data) noexcept {
    Forward(ToPlayer(player), &PlayerInstance::StoreAuthData, data);
}

void SetLiveOffset(PlayerHandle player, double seconds) noexcept {
    Forward(ToPlayer(player), &PlayerInstance::SetLiveOffset, seconds);
}

// IsChangedTracks, IsChangedTextCue and GetCurrentTextCue read copies that belong to the game
// thread, so this has to run before they can show anything new.
void Update(PlayerHandle player) noexcept {
    Forward(ToPlayer(player), &PlayerInstance::LatchChanges);
}

void Play(PlayerHandle player) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::Play);
}

void Pause(PlayerHandle player) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::Pause);
}

void Seek(PlayerHandle player, const double* seconds) noexcept {
    Forward(UnlessClosed(player), &PlayerInstance::Seek, seconds);
}

int32_t GetPlaybackState(PlayerHandle player) noexcept {
    return Forward(UnlessClosed(player), &PlayerInstance::GetPlaybackState);
}

// Reads a number that the player keeps itself, so it makes no platform call and needs no media
// player.
double GetDuration(PlayerHandle player) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::GetDuration);
}

double GetCurrentPosition(PlayerHandle player) noexcept {
    return Forward(UnlessClosed(player), [](PlayerInstance& instance) {
        // The platform counts time in units of 100 nanoseconds: a Duration of 25,000,000 is 2.5
        // seconds.
        return ConvertHnsToSeconds(Get(instance.Session(), &IMediaPlaybackSession::get_Position).Duration);
    });
}

double GetCurrentDateTimeSecondsSince1970(PlayerHandle player) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::GetCurrentDateTimeSecondsSince1970);
}

int32_t GetTimeRanges(PlayerHandle player, TimeRange* ranges, int32_t capacity, TimeRangeKind kind) noexcept {
    return Forward(UnlessClosed(player), &PlayerInstance::GetTimeRanges, ranges, capacity, kind);
}

// Rate and position belong to the playback session and not to the media player, so TellMediaPlayer
// does not fit here.
void SetPlaybackRate(PlayerHandle player, float rate) noexcept {
    Forward(UnlessClosed(player), [&](PlayerInstance& instance) {
        Call(instance.Session(), &IMediaPlaybackSession::put_PlaybackRate, rate);
    });
}

float GetPlaybackRate(PlayerHandle player) noexcept {
    // The fallback is normal speed, as 0 would read like a player that stands still.
    return ForwardOr(1.0f, UnlessClosed(player), [](PlayerInstance& instance) {
        return static_cast<float>(Get(instance.Session(), &IMediaPlaybackSession::get_PlaybackRate));
    });
}

void SetLooping(PlayerHandle player, bool looping) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::put_IsLoopingEnabled, looping);
}

bool IsLooping(PlayerHandle player) noexcept {
    return AskMediaPlayer(player, false, &IMediaPlayer::get_IsLoopingEnabled);
}

void SetAudioVolume(PlayerHandle player, float volume) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::put_Volume, volume);
}

float GetAudioVolume(PlayerHandle player) noexcept {
    // On the platform's scale from 0 to 1, the fallback is full volume.
    return AskMediaPlayer(player, 1.0f, &IMediaPlayer::get_Volume);
}

void SetAudioBalance(PlayerHandle player, float balance) noexcept {
    // This method is from IMediaPlayer3 while the player holds an IMediaPlayer; Call takes that
    // mix, so balance needs no path of its own.
    TellMediaPlayer(player, &IMediaPlayer3::put_AudioBalance, balance);
}

float GetAudioBalance(PlayerHandle player) noexcept {
    // The scale runs from -1 for left to 1 for right, so the fallback is the centre.
    return AskMediaPlayer(player, 0.0f, &IMediaPlayer3::get_AudioBalance);
}

void SetAudioMuted(PlayerHandle player, bool muted) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::put_IsMuted, muted);
}

bool IsAudioMuted(PlayerHandle player) noexcept {
    return AskMediaPlayer(player, false, &IMediaPlayer::get_IsMuted);
}

// Reading takes the error away: a second call gives None until another error is stored. A closed
// player still answers, so an error can be fetched after the close.
PlayerErrorCode GetLastErrorCode(PlayerHandle player) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::TakeLastError);
}

// GetPackingMode tests for a missing media player itself, so UnlessClosed is not needed.
StereoPacking GetStereoPacking(PlayerHandle player) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::GetStereoPacking);
}

// Without a frame the result is false and the caller's variables keep their values. With one,
// secondTexture is set to null unless the video has two eyes.
bool GetLatestFrame(PlayerHandle player, void** texture, void** secondTexture, int64_t* frameCount,
                    int32_t* width, int32_t* height) noexcept {
    const auto frame = Forward(ToPlayer(player), &PlayerInstance::GetLatestFrame);
    if (!frame) return false;
    WriteIfWanted(frame->texture, texture);
    WriteIfWanted(frame->secondTexture, secondTexture);
    WriteIfWanted(frame->frameCount, frameCount);
    WriteIfWanted(frame->width, width);
    WriteIfWanted(frame->height, height);
    return true;
}

int32_t GetTrackCount(PlayerHandle player, TrackType type) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::GetTrackCount, type);
}

bool GetTrackInfo(PlayerHandle player, TrackType type, int32_t index, int32_t* id, bool* active,
                  wchar_t* name, int32_t nameCapacity, wchar_t* language, int32_t languageCapacity) noexcept {
    // The track arrives as a value of its own, so the copying into the caller's buffers happens
    // after the player's operation has ended.
    const auto track = Forward(ToPlayer(player), &PlayerInstance::GetTrackInfo, type, index);
    if (track) track->CopyOut(id, active, name, nameCapacity, language, languageCapacity);
    return track.has_value();
}

bool SetActiveTrack(PlayerHandle player, TrackType type, int32_t index) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::SetActiveTrack, type, index);
}

bool GetActiveVideoTrackInfo(PlayerHandle player, VideoTrackInfo* info) noexcept {
    return FillInfo(player, &PlayerInstance::GetActiveVideoTrackInfo, info);
}

bool GetActiveAudioTrackInfo(PlayerHandle player, AudioTrackInfo* info) noexcept {
    return FillInfo(player, &PlayerInstance::GetActiveAudioTrackInfo, info);
}

bool IsChangedTracks(PlayerHandle player, TrackType type) noexcept {
    return Forward(ToPlayer(player), [&](PlayerInstance& instance) {
        switch (type) {
        case TrackType::Video: return instance.IsChanged(kVideoTracksChanged);
        case TrackType::Audio: return instance.IsChanged(kAudioTracksChanged);
        case TrackType::Text: return instance.IsChanged(kTextTracksChanged);
        }
        // The type comes in from outside as a number, so a value that the enum does not name is
        // possible and counts as unchanged.
        return false;
    });
}

bool IsChangedTextCue(PlayerHandle player) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::IsChanged, kCueTextChanged);
}

// The pointer leads into a string that the player holds, so the caller has to copy the text before
// the current cue is replaced. Without a cue it is null, not an empty string.
const wchar_t* GetCurrentTextCue(PlayerHandle player) noexcept {
    return Forward(ToPlayer(player), &PlayerInstance::GetCurrentTextCue);
}

}  // namespace Pelora::Exports
