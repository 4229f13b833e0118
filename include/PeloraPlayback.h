#pragma once

// The records, codes and exports that PeloraVideo and PeloraVideoWinRT have in common.
//
// Unless its line says otherwise, an export is called on the game thread, texts are UTF-16, and
// whatever it returns belongs to the plugin. A null player is always accepted: the export then does
// nothing and answers 0, false or null, or the value that its line gives after "Null:". A player
// that has been closed must not be passed again.

#include <cstddef>
#include <cstdint>

#ifdef PELORA_BUILDING_PLUGIN
#define PELORA_EXPORT extern "C" __attribute__((dllexport))
#else
#define PELORA_EXPORT extern "C"
#endif

struct IUnityInterfaces;

namespace Pelora {

inline constexpr char kPluginVersion[] = "3.0.0f1";

using PlayerHandle = struct OpaquePlayer*;

enum class TimeRangeKind : int32_t { Seekable = 0, Buffered = 1 };
enum class TrackType : int32_t { Video = 0, Audio = 1, Text = 2 };
enum class PlayerErrorCode : int32_t { None = 0, LoadFailed = 100, DecodeFailed = 200 };

enum class StereoPacking : int32_t {
    None = 0,
    TopBottom = 1,
    LeftRight = 2,
    TwoTextures = 4,  // PeloraVideoWinRT only
    NotReported = 10,
};

enum class RenderEvent : int32_t {
    Render = 1,          // brings every player's texture up to date
    CollectGarbage = 2,  // frees what closed players have left on the GPU
    ExtractFrames = 3,   // serves StartExtractFrame; PeloraVideo only
};

// In seconds.
struct TimeRange {
    double start;
    double duration;
};
static_assert(sizeof(TimeRange) == 16 && offsetof(TimeRange, duration) == 8);

using RenderEventFunction = void (*)(RenderEvent event);

}  // namespace Pelora

namespace Pelora::Exports {

// Called by the engine on its main thread, before anything else.
PELORA_EXPORT void UnityPluginLoad(IUnityInterfaces* interfaces) noexcept;
// Main thread. Also run when the engine's device shuts down; closes no player.
PELORA_EXPORT void UnityPluginUnload() noexcept;
// Render thread. Unknown events are ignored.
PELORA_EXPORT void UnityRenderEvent(RenderEvent event) noexcept;
// The address of UnityRenderEvent, for the engine's queue of render events.
PELORA_EXPORT RenderEventFunction GetRenderEventFunc() noexcept;
// Static ASCII text.
PELORA_EXPORT const char* GetPluginVersion() noexcept;

// Once each frame. The IsChanged exports describe the last call.
PELORA_EXPORT void Update(PlayerHandle player) noexcept;

// Starts or resumes playback.
PELORA_EXPORT void Play(PlayerHandle player) noexcept;
// Keeps the position and the picture.
PELORA_EXPORT void Pause(PlayerHandle player) noexcept;
// Whether playback starts over at the end.
PELORA_EXPORT void SetLooping(PlayerHandle player, bool looping) noexcept;
// 1 is normal speed.
PELORA_EXPORT void SetPlaybackRate(PlayerHandle player, float rate) noexcept;
// Null: 1.
PELORA_EXPORT float GetPlaybackRate(PlayerHandle player) noexcept;

// Seconds; 0 until it is known, infinite for a live stream.
PELORA_EXPORT double GetDuration(PlayerHandle player) noexcept;
// Answers how many ranges there are; ask with a null array first to learn the capacity needed.
PELORA_EXPORT int32_t GetTimeRanges(PlayerHandle player, TimeRange* ranges, int32_t capacity,
                                    TimeRangeKind kind) noexcept;

// Reading the code clears it.
PELORA_EXPORT PlayerErrorCode GetLastErrorCode(PlayerHandle player) noexcept;
// NotReported, not None, for most ordinary video. Null: None.
PELORA_EXPORT StereoPacking GetStereoPacking(PlayerHandle player) noexcept;

// 0 until the media has opened.
PELORA_EXPORT int32_t GetTrackCount(PlayerHandle player, TrackType type) noexcept;
// The texts are cut to the caller's capacities, counted in characters with the terminator. Null
// outputs are skipped, and nothing is written on failure.
PELORA_EXPORT bool GetTrackInfo(PlayerHandle player, TrackType type, int32_t index, int32_t* id, bool* active,
                                wchar_t* name, int32_t nameCapacity, wchar_t* language,
                                int32_t languageCapacity) noexcept;
// A text track is named by its id, any other track by its index. -1 switches all off; in
// PeloraVideoWinRT only for text.
PELORA_EXPORT bool SetActiveTrack(PlayerHandle player, TrackType type, int32_t index) noexcept;
// Whether the last Update found the list of tracks changed.
PELORA_EXPORT bool IsChangedTracks(PlayerHandle player, TrackType type) noexcept;
// Whether the last Update found the cue changed.
PELORA_EXPORT bool IsChangedTextCue(PlayerHandle player) noexcept;
// Valid until the next Update; null when no cue shows.
PELORA_EXPORT const wchar_t* GetCurrentTextCue(PlayerHandle player) noexcept;

}  // namespace Pelora::Exports
