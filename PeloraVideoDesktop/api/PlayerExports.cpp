/*
 * Turns the flat, handle-based calls of the plugin interface into member calls on the player
 * behind the handle, through Forward or, where a particular fallback value matters, ForwardOr. The
 * functions keep no state of their own. Those at the top also adapt the call: they reorder
 * arguments, accept null outputs, or gather several getters into one struct. Once CloseSource has
 * been called, or an opening step has returned null, the old handle must not be passed in again.
 */
#include "PeloraVideoDesktop/api/Module.h"
#include "include/PeloraVideo.h"
#include "platform/Forward.h"

namespace Pelora::Exports {

using Player = Quen::MediaPlayerBase;
using Quen::Module::ToPlayer;

bool AddChunkToSourceBuffer(PlayerHandle handle, const uint8_t* data, uint64_t offset,
                            uint64_t length) noexcept {
    // The player takes the length before the offset, the reverse of the exported order. Both are
    // 64-bit integers here, so a mix-up would still compile. A chunk of 4096 bytes at offset 8192
    // arrives as data, 8192, 4096 and leaves as data, 4096, 8192.
    return Forward(ToPlayer(handle), &Player::AddChunkToSourceBuffer, data, length, offset);
}

bool GetTrackInfo(PlayerHandle handle, TrackType type, int32_t index, int32_t* id, bool* active,
                  wchar_t* name, int32_t nameCapacity, wchar_t* language, int32_t languageCapacity) noexcept {
    // Filled locally and copied out only on success, so a false result leaves the caller's outputs
    // untouched.
    TrackInfo info;
    if (!Forward(ToPlayer(handle), &Player::GetTrackInfo, type, index, info)) return false;
    info.CopyOut(id, active, name, nameCapacity, language, languageCapacity);
    return true;
}

// Gathers what a caller polls into one call. With a null handle the struct is left as it was, so
// the caller should not read it as fresh state.
void GetPlayerState(PlayerHandle handle, PlayerState* state) noexcept {
    if (!handle || !state) return;
    *state = {.flags = PlayerState::kAlways, .currentTime = GetCurrentTime(handle)};
    // Only text tracks are reported here; changes to video or audio tracks have to be asked for
    // through IsChangedTracks. The flags are added to kAlways, so with both changes all three
    // values are combined.
    if (IsChangedTracks(handle, TrackType::Text)) state->flags |= PlayerState::kTextTracksChanged;
    if (IsChangedTextCue(handle)) state->flags |= PlayerState::kTextCueChanged;
}

// Collects the getters below into one struct. The range counts come from calling GetTimeRanges
// with a null array and a capacity of 0, which uses just its return value; a caller can then size
// its array and ask again. A null handle leaves the struct untouched.
void GetAssetInfo(PlayerHandle handle, AssetInfo* info) noexcept {
    if (!handle || !info) return;
    *info = {.duration = GetDuration(handle),
             .width = GetWidth(handle),
             .height = GetHeight(handle),
             .frameRate = GetFrameRate(handle),
             .videoTrackCount = GetTrackCount(handle, TrackType::Video),
             .audioTrackCount = GetTrackCount(handle, TrackType::Audio),
             .textTrackCount = GetTrackCount(handle, TrackType::Text),
             .bufferedRangeCount = GetTimeRanges(handle, nullptr, 0, TimeRangeKind::Buffered),
             .seekableRangeCount = GetTimeRanges(handle, nullptr, 0, TimeRangeKind::Seekable)};
}

bool GetDecoderPerformance(PlayerHandle handle, int32_t* decodingCount, int32_t* waitingCount,
                           int32_t* droppedCount) noexcept {
    int32_t unwanted = 0;
    // The player writes through references, so an output the caller does not want still needs a
    // target. If only decodingCount is given, the other two numbers both land in unwanted and are
    // dropped.
    const auto target = [&](int32_t* output) -> int32_t& { return output ? *output : unwanted; };
    return Forward(ToPlayer(handle), &Player::GetDecoderPerformance, target(decodingCount),
                   target(waitingCount), target(droppedCount));
}

// Null for every player; the single texture comes from GetTexturePointer.
void* GetTexturePointers(PlayerHandle) noexcept {
    return nullptr;
}

bool LockTextureFrame(PlayerHandle handle, FrameSelectMode mode, int64_t timeStamp, TextureFrame* frame,
                      bool force) noexcept {
    const TextureFrame* locked =
        frame ? Forward(ToPlayer(handle), &Player::LockTextureFrame, mode, timeStamp, *frame, force)
              : nullptr;
    if (!locked) return false;
    // The whole struct is copied next, which would overwrite readyCounter too, so the caller's
    // value is saved and put back. If the caller has 7 and the locked frame 12, the caller still
    // has 7 afterwards while every other field is the locked frame's.
    const int32_t callersReadyCounter = frame->readyCounter;
    *frame = *locked;
    frame->readyCounter = callersReadyCounter;
    return true;
}

void UnlockTextureFrame(PlayerHandle handle, const TextureFrame* frame) noexcept {
    // The player takes the frame by reference, so null has to be stopped here.
    if (frame) Forward(ToPlayer(handle), &Player::UnlockTextureFrame, *frame);
}

void ReleaseTextureFrame(PlayerHandle handle, const TextureFrame* frame) noexcept {
    if (frame) Forward(ToPlayer(handle), &Player::ReleaseTextureFrame, *frame);
}

bool GetBufferedFramesState(PlayerHandle handle, BufferedFramesState* state) noexcept {
    // A null state gives false before it can be dereferenced.
    return state && Forward(ToPlayer(handle), &Player::GetBufferedFramesState, *state);
}

void FlushFrameBuffering(PlayerHandle handle) noexcept {
    // The player's method takes a flag that the exported function does not offer; from here it is
    // false.
    Forward(ToPlayer(handle), &Player::FlushFrameBuffering, false);
}

// The rest only forward.

void Update(PlayerHandle handle) noexcept {
    // Open also calls this right after an opening step, with a null handle if that step failed, so
    // null is an ordinary input.
    Forward(ToPlayer(handle), &Player::Update);
}

void Play(PlayerHandle handle) noexcept {
    Forward(ToPlayer(handle), &Player::Play);
}

void Pause(PlayerHandle handle) noexcept {
    Forward(ToPlayer(handle), &Player::Pause);
}

void SetLooping(PlayerHandle handle, bool looping) noexcept {
    Forward(ToPlayer(handle), &Player::SetLooping, looping);
}

void SetPlaybackRate(PlayerHandle handle, float rate) noexcept {
    Forward(ToPlayer(handle), &Player::SetPlaybackRate, rate);
}

float GetPlaybackRate(PlayerHandle handle) noexcept {
    // Falls back to normal speed, not to 0, which would read as a standstill.
    return ForwardOr(1.0f, ToPlayer(handle), &Player::GetPlaybackRate);
}

double GetDuration(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetDuration);
}

int32_t GetTimeRanges(PlayerHandle handle, TimeRange* ranges, int32_t capacity, TimeRangeKind kind) noexcept {
    // GetAssetInfo relies on a null array with a capacity of 0 being a valid question whose answer
    // is the count.
    return Forward(ToPlayer(handle), &Player::GetTimeRanges, ranges, capacity, kind);
}

PlayerErrorCode GetLastErrorCode(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetLastErrorCode);
}

StereoPacking GetStereoPacking(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetStereoPacking);
}

int32_t GetTrackCount(PlayerHandle handle, TrackType type) noexcept {
    // GetAssetInfo calls this once for each of the three track types it reports.
    return Forward(ToPlayer(handle), &Player::GetTrackCount, type);
}

bool SetActiveTrack(PlayerHandle handle, TrackType type, int32_t index) noexcept {
    return Forward(ToPlayer(handle), &Player::SetActiveTrack, type, index);
}

bool IsChangedTracks(PlayerHandle handle, TrackType type) noexcept {
    // GetPlayerState asks this for text tracks only.
    return Forward(ToPlayer(handle), &Player::IsChangedTracks, type);
}

bool IsChangedTextCue(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::IsChangedTextCue);
}

const wchar_t* GetCurrentTextCue(PlayerHandle handle) noexcept {
    // No copy of the text is made here, so how long the pointer stays good is up to the player.
    return Forward(ToPlayer(handle), &Player::GetCurrentTextCue);
}

// This switch and the ones that follow are not among the options of an open. BeginOpenSource hands
// back the player before EndOpenSource opens the path, which leaves room to set them in between.
void SetStereoDetectEnabled(PlayerHandle handle, bool enabled) noexcept {
    Forward(ToPlayer(handle), &Player::SetStereoDetectEnabled, enabled);
}

void SetTextTrackSupportEnabled(PlayerHandle handle, bool enabled) noexcept {
    Forward(ToPlayer(handle), &Player::SetTextTrackSupportEnabled, enabled);
}

void SetFacebookAudio360SupportEnabled(PlayerHandle handle, bool enabled) noexcept {
    Forward(ToPlayer(handle), &Player::SetFacebookAudio360SupportEnabled, enabled);
}

void SetHapNotchLCEnabled(PlayerHandle handle, bool enabled) noexcept {
    Forward(ToPlayer(handle), &Player::SetHapNotchLCEnabled, enabled);
}

void SetCustomMovParserEnabled(PlayerHandle handle, bool enabled) noexcept {
    Forward(ToPlayer(handle), &Player::SetCustomMovParserEnabled, enabled);
}

void SetAudioDelayEnabled(PlayerHandle handle, bool enabled, bool automatic, double seconds) noexcept {
    // The order is enabled, automatic, seconds; the two flags would swap without a compile error.
    Forward(ToPlayer(handle), &Player::SetAudioDelayEnabled, enabled, automatic, seconds);
}

void SetDecoderHints(PlayerHandle handle, int32_t decodeThreadCount, int32_t queuedFrameLimit) noexcept {
    Forward(ToPlayer(handle), &Player::SetDecoderHints, decodeThreadCount, queuedFrameLimit);
}

void SetFrameBufferingEnabled(PlayerHandle handle, bool enabled, bool pauseWhenPrimed) noexcept {
    Forward(ToPlayer(handle), &Player::SetFrameBufferingEnabled, enabled, pauseWhenPrimed);
}

void EndUpdate(PlayerHandle handle) noexcept {
    // Not paired with Update by any function here: Open, for one, calls Update alone, so the
    // caller issues this itself.
    Forward(ToPlayer(handle), &Player::EndUpdate);
}

void SetMuted(PlayerHandle handle, bool muted) noexcept {
    Forward(ToPlayer(handle), &Player::SetMuted, muted);
}

void SetVolume(PlayerHandle handle, float volume) noexcept {
    // The value goes on as given, without a range applied here, and separately from the mute flag.
    Forward(ToPlayer(handle), &Player::SetVolume, volume);
}

void SetBalance(PlayerHandle handle, float balance) noexcept {
    Forward(ToPlayer(handle), &Player::SetBalance, balance);
}

double GetCurrentTime(PlayerHandle handle) noexcept {
    // Also the source of currentTime in GetPlayerState.
    return Forward(ToPlayer(handle), &Player::GetCurrentTime);
}

void SetCurrentTime(PlayerHandle handle, double seconds, bool fast) noexcept {
    Forward(ToPlayer(handle), &Player::SetCurrentTime, seconds, fast);
}

float GetBufferingProgress(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetBufferingProgress);
}

bool HasVideo(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::HasVideo);
}

bool HasAudio(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::HasAudio);
}

bool HasMetaData(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::HasMetaData);
}

bool CanPlay(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::CanPlay);
}

bool IsPlaying(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::IsPlaying);
}

bool IsSeeking(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::IsSeeking);
}

bool IsFinished(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::IsFinished);
}

bool IsBuffering(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::IsBuffering);
}

bool IsPlaybackStalled(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::IsPlaybackStalled);
}

int32_t GetWidth(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetWidth);
}

int32_t GetHeight(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetHeight);
}

float GetFrameRate(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetFrameRate);
}

const char* GetPlayerDescription(PlayerHandle handle) noexcept {
    // The fallback is a string literal, so the caller gets readable text that never needs freeing.
    return ForwardOr("Unknown", ToPlayer(handle), &Player::GetPlayerDescription);
}

int32_t GetLastExtendedErrorCode(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetLastExtendedErrorCode);
}

void* GetTexturePointer(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetTexturePointer);
}

int32_t GetTextureFormat(PlayerHandle handle) noexcept {
    // Falls back to -1, which a caller must rule out before using the number as a format.
    return ForwardOr(-1, ToPlayer(handle), &Player::GetTextureFormat);
}

bool IsTextureTopDown(PlayerHandle handle) noexcept {
    // Falls back to true, as does IsTextureSampleLinear, so a false always comes from a player.
    return ForwardOr(true, ToPlayer(handle), &Player::IsTextureTopDown);
}

bool IsTextureSampleLinear(PlayerHandle handle) noexcept {
    return ForwardOr(true, ToPlayer(handle), &Player::IsTextureSampleLinear);
}

int32_t GetTextureFrameCount(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetTextureFrameCount);
}

int64_t GetTextureTimeStamp(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetTextureTimeStamp);
}

float GetTexturePixelAspectRatio(PlayerHandle handle) noexcept {
    // Falls back to 1.0, square pixels, so that scaling a width by it changes nothing.
    return ForwardOr(1.0f, ToPlayer(handle), &Player::GetTexturePixelAspectRatio);
}

void StartExtractFrame(PlayerHandle handle) noexcept {
    // ExtractFrame itself is called on the players by the ExtractFrames event in UnityRenderEvent,
    // not from here.
    Forward(ToPlayer(handle), &Player::StartExtractFrame);
}

void WaitForExtract(PlayerHandle handle) noexcept {
    Forward(ToPlayer(handle), &Player::WaitForExtract);
}

int32_t GrabAudio(PlayerHandle handle, float* buffer, int32_t sampleCount, int32_t channelCount) noexcept {
    // Both counts are passed on as given, so the buffer must really have the room they describe.
    return Forward(ToPlayer(handle), &Player::GrabAudio, buffer, sampleCount, channelCount);
}

int32_t GetAudioBufferedSampleCount(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetAudioBufferedSampleCount);
}

int32_t GetAudioChannelCount(PlayerHandle handle) noexcept {
    // Falls back to -1, which cannot be mistaken for a real number of channels.
    return ForwardOr(-1, ToPlayer(handle), &Player::GetAudioChannelCount);
}

int32_t GetAudioChannelMask(PlayerHandle handle) noexcept {
    return Forward(ToPlayer(handle), &Player::GetAudioChannelMask);
}

void SetHeadOrientation(PlayerHandle handle, float x, float y, float z, float w) noexcept {
    // The components go in the order x, y, z, w, with w last, as in SetAudioFocusRotation. All are
    // floats, so a changed order would compile unnoticed.
    Forward(ToPlayer(handle), &Player::SetHeadOrientation, x, y, z, w);
}

void SetAudioChannelMode(PlayerHandle handle, int32_t mode) noexcept {
    // The same setter that BeginOpenSource reaches through its options. The buffer opens carry no
    // channel mode, so for them this call is the way to set one.
    Forward(ToPlayer(handle), &Player::SetAudioChannelMode, mode);
}

void SetAudioFocusEnabled(PlayerHandle handle, bool enabled) noexcept {
    Forward(ToPlayer(handle), &Player::SetAudioFocusEnabled, enabled);
}

void SetAudioFocusProps(PlayerHandle handle, float offFocusLevel, float focusWidth) noexcept {
    Forward(ToPlayer(handle), &Player::SetAudioFocusProps, offFocusLevel, focusWidth);
}

void SetAudioFocusRotation(PlayerHandle handle, float x, float y, float z, float w) noexcept {
    Forward(ToPlayer(handle), &Player::SetAudioFocusRotation, x, y, z, w);
}

}  // namespace Pelora::Exports
