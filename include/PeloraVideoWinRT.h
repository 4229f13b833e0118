#pragma once

// The exports of PeloraVideoWinRT.dll, beside those of PeloraPlayback.h, whose opening rules hold here
// too. The game thread needs no COM apartment, and may have one of either kind.
//
// The order of calls: UnityPluginLoad; for each video CreatePlayer, SetNextAuthData if it is encrypted,
// OpenMedia, each frame Update, GetLatestFrame and the render events, and DestroyPlayer; at the end
// UnityPluginUnload. The transport and audio settings belong to the open media: OpenMedia resets them,
// and after CloseMedia their getters answer as for a null player.

#include "include/PeloraPlayback.h"

namespace Pelora {

struct AuthData {
    const wchar_t* authString;   // kept but not used; may be null
    const wchar_t* bearerToken;  // sent with key requests, and only with them; may be null
    const uint8_t* key;          // answers key requests without the network; may be null
    int32_t keyLength;           // in bytes
};
static_assert(offsetof(AuthData, bearerToken) == 8 && offsetof(AuthData, key) == 16 &&
              offsetof(AuthData, keyLength) == 24);

struct VideoTrackInfo {
    int32_t index;
    int32_t width;
    int32_t height;
    float frameRate;  // frames per second; 0 when unknown
    int32_t bitrate;  // bits per second
};
static_assert(sizeof(VideoTrackInfo) == 20 && offsetof(VideoTrackInfo, frameRate) == 12);

struct AudioTrackInfo {
    int32_t index;
    int32_t channelCount;
    int32_t sampleRate;  // Hz
    int32_t bitsPerSample;
    int32_t bitrate;  // bits per second
};
static_assert(sizeof(AudioTrackInfo) == 20 && offsetof(AudioTrackInfo, bitsPerSample) == 12);

// What GetPlaybackState answers: one of the states, with kSeeking added while a seek is under way.
namespace PlaybackStateCode {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kOpening = 1;
inline constexpr int32_t kBuffering = 2;
inline constexpr int32_t kPlaying = 3;
inline constexpr int32_t kPaused = 4;
inline constexpr int32_t kSeeking = 0x20;
}  // namespace PlaybackStateCode

}  // namespace Pelora

namespace Pelora::Exports {

// ---- Render events ----

// Render thread. Does nothing.
PELORA_EXPORT void OnRenderEvent_BeginRender() noexcept;
// Render thread; the same as RenderEvent::Render. Makes the textures that the players' frames need.
PELORA_EXPORT void OnRenderEvent_EndRender() noexcept;
// Render thread; the same as RenderEvent::CollectGarbage.
PELORA_EXPORT void OnRenderEvent_FreeTextures() noexcept;
// Any thread. Writes 1 or 0 into each: whether that renderer exists. No picture comes without both.
PELORA_EXPORT void DebugValues(PlayerHandle player, int32_t* privateRendererPresent,
                               int32_t* unityRendererPresent) noexcept;

// ---- Players, opening and closing ----

// The caller ends it with DestroyPlayer. Null when the system has no media player.
PELORA_EXPORT PlayerHandle CreatePlayer() noexcept;
// Ends the handle and every texture pointer that came from it. Waits for a running render event.
PELORA_EXPORT void DestroyPlayer(PlayerHandle player) noexcept;
// Opens paused and looping; the texts are copied. The headers are "Name:value" lines, or null. Blocks
// until the server has answered the first request, then goes on in the background. A failure, now or
// later, sets the error code.
PELORA_EXPORT bool OpenMedia(PlayerHandle player, const wchar_t* url, const wchar_t* headers,
                             int32_t reserved, bool highestInitialBitrate, bool tenBitTextures) noexcept;
// Keeps the last picture, the duration and the auth data; clears the error code.
PELORA_EXPORT void CloseMedia(PlayerHandle player) noexcept;
// Copies all that the record points to, for every later key request. A null record clears it.
PELORA_EXPORT void SetNextAuthData(PlayerHandle player, const AuthData* data) noexcept;

// ---- Transport, audio and time ----

// To that many seconds, if the media can seek. The value is read during the call.
PELORA_EXPORT void Seek(PlayerHandle player, const double* seconds) noexcept;
// How many seconds behind the live edge an open live stream is to play.
PELORA_EXPORT void SetLiveOffset(PlayerHandle player, double seconds) noexcept;
// See PlaybackStateCode.
PELORA_EXPORT int32_t GetPlaybackState(PlayerHandle player) noexcept;
// Seconds.
PELORA_EXPORT double GetCurrentPosition(PlayerHandle player) noexcept;
// The date and time, in UTC, that an adaptive stream gives for its position; 0 when it gives none.
PELORA_EXPORT double GetCurrentDateTimeSecondsSince1970(PlayerHandle player) noexcept;
// True after an open.
PELORA_EXPORT bool IsLooping(PlayerHandle player) noexcept;
// From 0 to 1.
PELORA_EXPORT void SetAudioVolume(PlayerHandle player, float volume) noexcept;
// Null: 1.
PELORA_EXPORT float GetAudioVolume(PlayerHandle player) noexcept;
// From -1, left, to 1, right.
PELORA_EXPORT void SetAudioBalance(PlayerHandle player, float balance) noexcept;
// 0 after an open.
PELORA_EXPORT float GetAudioBalance(PlayerHandle player) noexcept;
// Keeps the volume.
PELORA_EXPORT void SetAudioMuted(PlayerHandle player, bool muted) noexcept;
// False after an open.
PELORA_EXPORT bool IsAudioMuted(PlayerHandle player) noexcept;

// ---- Frames and tracks. Nothing is written on failure. ----

// False until a render event has followed the first frame. The textures are shader-resource views on
// Direct3D 11 and resources on Direct3D 12, borrowed until a render event replaces them: ask each
// frame. The second is the right eye of stereo video, else null. The count is of the frames since
// CreatePlayer, the size in pixels. Null outputs are skipped.
PELORA_EXPORT bool GetLatestFrame(PlayerHandle player, void** texture, void** secondTexture,
                                  int64_t* frameCount, int32_t* width, int32_t* height) noexcept;
// Fills the caller's record; false when no video track is selected.
PELORA_EXPORT bool GetActiveVideoTrackInfo(PlayerHandle player, VideoTrackInfo* info) noexcept;
// Fills the caller's record; false when no audio track is selected.
PELORA_EXPORT bool GetActiveAudioTrackInfo(PlayerHandle player, AudioTrackInfo* info) noexcept;

}  // namespace Pelora::Exports
