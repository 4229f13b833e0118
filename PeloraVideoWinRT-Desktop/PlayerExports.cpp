#include "PeloraVideoWinRT-Desktop/PlayerInstance.h"
#include "platform/MediaTime.h"
#include "platform/Text.h"

#include <functional>

namespace Pelora::Exports {
namespace {

using namespace WinRT;

// The fallback is the answer for a null handle and for any failure.
template <class Result, class Query>
Result Ask(PlayerHandle handle, Result fallback, Query&& query) noexcept {
    if (!handle) return fallback;
    return GuardOr(fallback, [&] {
        return static_cast<Result>(std::invoke(query, *reinterpret_cast<PlayerInstance*>(handle)));
    });
}

template <class Action>
void Tell(PlayerHandle handle, Action&& action) noexcept {
    if (handle) GuardQuietly([&] { std::invoke(action, *reinterpret_cast<PlayerInstance*>(handle)); });
}

// Without a media player the transport and audio exports treat a player as null.
PlayerHandle UnlessClosed(PlayerHandle handle) noexcept {
    return Ask(handle, false, &PlayerInstance::MediaPlayer) ? handle : nullptr;
}

template <class Result, class Getter>
Result AskMediaPlayer(PlayerHandle handle, Result fallback, Getter getter) noexcept {
    return Ask(UnlessClosed(handle), fallback,
               [&](PlayerInstance& instance) { return Get(instance.MediaPlayer(), getter); });
}

template <class Method, class... Arguments>
void TellMediaPlayer(PlayerHandle handle, Method method, Arguments... arguments) noexcept {
    Tell(UnlessClosed(handle),
         [&](PlayerInstance& instance) { Call(instance.MediaPlayer(), method, arguments...); });
}

template <class Value>
void WriteIfWanted(const Value& value, Value* out) {
    if (out) *out = value;
}

template <class Info>
bool FillInfo(PlayerHandle handle, std::optional<Info> (PlayerInstance::*getter)() const,
              Info* out) noexcept {
    const auto info = Ask(handle, std::optional<Info>(), getter);
    if (info) WriteIfWanted(*info, out);
    return info && out;
}

}  // namespace

bool OpenMedia(PlayerHandle player, const wchar_t* url, const wchar_t* headers, int32_t,
               bool highestInitialBitrate, bool tenBitTextures) noexcept {
    return Ask(player, false, [&](PlayerInstance& instance) {
        return instance.OpenMedia(url, headers, highestInitialBitrate, tenBitTextures);
    });
}

void CloseMedia(PlayerHandle player) noexcept {
    Tell(player, &PlayerInstance::CloseMedia);
}

void SetNextAuthData(PlayerHandle player, const AuthData* data) noexcept {
    Tell(player, [&](PlayerInstance& instance) { instance.StoreAuthData(data); });
}

void SetLiveOffset(PlayerHandle player, double seconds) noexcept {
    Tell(player, [&](PlayerInstance& instance) { instance.SetLiveOffset(seconds); });
}

void Update(PlayerHandle player) noexcept {
    Tell(player, &PlayerInstance::LatchChanges);
}

void Play(PlayerHandle player) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::Play);
}

void Pause(PlayerHandle player) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::Pause);
}

void Seek(PlayerHandle player, const double* seconds) noexcept {
    Tell(UnlessClosed(player), [&](PlayerInstance& instance) { instance.Seek(seconds); });
}

int32_t GetPlaybackState(PlayerHandle player) noexcept {
    return Ask(UnlessClosed(player), PlaybackStateCode::kNone, &PlayerInstance::GetPlaybackState);
}

double GetDuration(PlayerHandle player) noexcept {
    return Ask(player, 0.0, &PlayerInstance::GetDuration);
}

double GetCurrentPosition(PlayerHandle player) noexcept {
    return Ask(UnlessClosed(player), 0.0, [](PlayerInstance& instance) {
        return ConvertHnsToSeconds(Get(instance.Session(), &IMediaPlaybackSession::get_Position).Duration);
    });
}

double GetCurrentDateTimeSecondsSince1970(PlayerHandle player) noexcept {
    return Ask(player, 0.0, &PlayerInstance::GetCurrentDateTimeSecondsSince1970);
}

int32_t GetTimeRanges(PlayerHandle player, TimeRange* ranges, int32_t capacity, TimeRangeKind kind) noexcept {
    return Ask(UnlessClosed(player), 0,
               [&](PlayerInstance& instance) { return instance.GetTimeRanges(ranges, capacity, kind); });
}

void SetPlaybackRate(PlayerHandle player, float rate) noexcept {
    Tell(UnlessClosed(player), [&](PlayerInstance& instance) {
        Call(instance.Session(), &IMediaPlaybackSession::put_PlaybackRate, rate);
    });
}

float GetPlaybackRate(PlayerHandle player) noexcept {
    return Ask(UnlessClosed(player), 1.0f, [](PlayerInstance& instance) {
        return Get(instance.Session(), &IMediaPlaybackSession::get_PlaybackRate);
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
    return AskMediaPlayer(player, 1.0f, &IMediaPlayer::get_Volume);
}

void SetAudioBalance(PlayerHandle player, float balance) noexcept {
    TellMediaPlayer(player, &IMediaPlayer3::put_AudioBalance, balance);
}

float GetAudioBalance(PlayerHandle player) noexcept {
    return AskMediaPlayer(player, 0.0f, &IMediaPlayer3::get_AudioBalance);
}

void SetAudioMuted(PlayerHandle player, bool muted) noexcept {
    TellMediaPlayer(player, &IMediaPlayer::put_IsMuted, muted);
}

bool IsAudioMuted(PlayerHandle player) noexcept {
    return AskMediaPlayer(player, false, &IMediaPlayer::get_IsMuted);
}

PlayerErrorCode GetLastErrorCode(PlayerHandle player) noexcept {
    return Ask(player, PlayerErrorCode::None, &PlayerInstance::TakeLastError);
}

StereoPacking GetStereoPacking(PlayerHandle player) noexcept {
    return Ask(player, StereoPacking::None, &PlayerInstance::GetStereoPacking);
}

bool GetLatestFrame(PlayerHandle player, void** texture, void** secondTexture, int64_t* frameCount,
                    int32_t* width, int32_t* height) noexcept {
    const auto frame = Ask(player, std::optional<LatestFrame>(), &PlayerInstance::GetLatestFrame);
    if (!frame) return false;
    WriteIfWanted(frame->texture, texture);
    WriteIfWanted(frame->secondTexture, secondTexture);
    WriteIfWanted(frame->frameCount, frameCount);
    WriteIfWanted(frame->width, width);
    WriteIfWanted(frame->height, height);
    return true;
}

int32_t GetTrackCount(PlayerHandle player, TrackType type) noexcept {
    return Ask(player, 0, [&](PlayerInstance& instance) { return instance.GetTrackCount(type); });
}

bool GetTrackInfo(PlayerHandle player, TrackType type, int32_t index, int32_t* id, bool* active,
                  wchar_t* name, int32_t nameCapacity, wchar_t* language, int32_t languageCapacity) noexcept {
    return Ask(player, false, [&](PlayerInstance& instance) {
        const auto track = instance.GetTrackInfo(type, index);
        if (!track) return false;
        WriteIfWanted(track->id, id);
        WriteIfWanted(track->isActive, active);
        CopyTruncated(track->name.View(), name, nameCapacity);
        CopyTruncated(track->language.View(), language, languageCapacity);
        return true;
    });
}

bool SetActiveTrack(PlayerHandle player, TrackType type, int32_t index) noexcept {
    return Ask(player, false, [&](PlayerInstance& instance) { return instance.SetActiveTrack(type, index); });
}

bool GetActiveVideoTrackInfo(PlayerHandle player, VideoTrackInfo* info) noexcept {
    return FillInfo(player, &PlayerInstance::GetActiveVideoTrackInfo, info);
}

bool GetActiveAudioTrackInfo(PlayerHandle player, AudioTrackInfo* info) noexcept {
    return FillInfo(player, &PlayerInstance::GetActiveAudioTrackInfo, info);
}

bool IsChangedTracks(PlayerHandle player, TrackType type) noexcept {
    return Ask(player, false, [&](PlayerInstance& instance) {
        switch (type) {
        case TrackType::Video: return instance.IsChanged(kVideoTracksChanged);
        case TrackType::Audio: return instance.IsChanged(kAudioTracksChanged);
        case TrackType::Text: return instance.IsChanged(kTextTracksChanged);
        }
        return false;
    });
}

bool IsChangedTextCue(PlayerHandle player) noexcept {
    return Ask(player, false, [](PlayerInstance& instance) { return instance.IsChanged(kCueTextChanged); });
}

const wchar_t* GetCurrentTextCue(PlayerHandle player) noexcept {
    return Ask<const wchar_t*>(player, nullptr, &PlayerInstance::GetCurrentTextCue);
}

}  // namespace Pelora::Exports
