#pragma once

// The exports of PeloraVideo.dll, beside those of PeloraPlayback.h, whose opening rules hold here too.
//
// The order of calls: UnityPluginLoad, Init, then for each video BeginOpenSource, the settings that
// must precede the open, EndOpenSource, each frame Update, EndUpdate and the render events, and
// CloseSource; at the end Deinit and UnityPluginUnload.

#include "include/PeloraVideoRecords.h"

#undef GetCurrentTime  // a macro of <windows.h>

namespace Pelora::Exports {

// ---- Life cycle ----

// Say whether the project renders in linear colour. False only when COM cannot start on this thread.
PELORA_EXPORT bool Init(bool linearColour) noexcept;
// On the thread of Init. Closes every player.
PELORA_EXPORT void Deinit() noexcept;

// ---- Opening and closing. A failed open closes the player and answers null. ----

// Makes a player when given null, and sets its options; the texts are copied. The alpha hint, the
// device name and the filter names serve DirectShow only.
PELORA_EXPORT PlayerHandle BeginOpenSource(PlayerHandle player, VideoApi videoApi,
                                           AudioOutputMode audioOutputMode, bool useHardware, bool mipmaps,
                                           bool alphaHint, bool realTime, bool tenBit,
                                           const wchar_t* audioDeviceName, int32_t hostSampleRate,
                                           const wchar_t* const* preferredFilterNames,
                                           int32_t preferredFilterCount, int32_t audioChannelMode) noexcept;
// A file path or URL. A media engine opens it in the background and may still fail with LoadFailed.
PELORA_EXPORT PlayerHandle EndOpenSource(PlayerHandle player, const wchar_t* path) noexcept;
// DirectShow only. The bytes are copied.
PELORA_EXPORT PlayerHandle OpenSourceFromBuffer(PlayerHandle player, const uint8_t* data, uint32_t size,
                                                VideoApi videoApi, AudioOutputMode audioOutputMode,
                                                bool useHardware, bool mipmaps, bool alphaHint, bool realTime,
                                                bool tenBit, const wchar_t* audioDeviceName,
                                                int32_t hostSampleRate,
                                                const wchar_t* const* preferredFilterNames,
                                                int32_t preferredFilterCount) noexcept;
// DirectShow only. Makes a player when given null, and room for that many bytes.
PELORA_EXPORT PlayerHandle StartOpenSourceFromBuffer(PlayerHandle player, VideoApi videoApi,
                                                     uint64_t totalSize) noexcept;
// Copies the bytes to that offset of the player's buffer.
PELORA_EXPORT bool AddChunkToSourceBuffer(PlayerHandle player, const uint8_t* data, uint64_t offset,
                                          uint64_t length) noexcept;
// Opens what the chunks have filled.
PELORA_EXPORT PlayerHandle EndOpenSourceFromBuffer(PlayerHandle player, AudioOutputMode audioOutputMode,
                                                   bool ignored, bool mipmaps, bool alphaHint, bool realTime,
                                                   bool tenBit, const wchar_t* audioDeviceName,
                                                   int32_t hostSampleRate,
                                                   const wchar_t* const* preferredFilterNames,
                                                   int32_t preferredFilterCount) noexcept;
// Ends the handle and every texture pointer that came from it. Waits for a running render event.
PELORA_EXPORT void CloseSource(PlayerHandle player) noexcept;

// ---- Settings of the media-engine players that must precede EndOpenSource ----

// On by default: reports stereo packing and keeps packed frames as one picture.
PELORA_EXPORT void SetStereoDetectEnabled(PlayerHandle player, bool enabled) noexcept;
// On by default.
PELORA_EXPORT void SetTextTrackSupportEnabled(PlayerHandle player, bool enabled) noexcept;
// On by default; used in the Audio360 output mode only.
PELORA_EXPORT void SetFacebookAudio360SupportEnabled(PlayerHandle player, bool enabled) noexcept;
// Off by default. Hap and NotchLC need this, the next, and the hardware player.
PELORA_EXPORT void SetHapNotchLCEnabled(PlayerHandle player, bool enabled) noexcept;
// Off by default: reads QuickTime files that hold Hap or NotchLC with the plugin's own parser.
PELORA_EXPORT void SetCustomMovParserEnabled(PlayerHandle player, bool enabled) noexcept;
// Automatic is six frames with frame buffering, else none. The values can be changed while playing.
PELORA_EXPORT void SetAudioDelayEnabled(PlayerHandle player, bool enabled, bool automatic,
                                        double seconds) noexcept;
// For Hap and NotchLC; 3 and 5 by default.
PELORA_EXPORT void SetDecoderHints(PlayerHandle player, int32_t decodeThreadCount,
                                   int32_t queuedFrameLimit) noexcept;
// Hardware player only: frames then come from LockTextureFrame instead of GetTexturePointer.
PELORA_EXPORT void SetFrameBufferingEnabled(PlayerHandle player, bool enabled, bool pauseWhenPrimed) noexcept;

// ---- Transport and state ----

// Once each frame, after Update and the getters.
PELORA_EXPORT void EndUpdate(PlayerHandle player) noexcept;
// Keeps the volume.
PELORA_EXPORT void SetMuted(PlayerHandle player, bool muted) noexcept;
// 0 to 1.
PELORA_EXPORT void SetVolume(PlayerHandle player, float volume) noexcept;
// -1 is left, 1 right.
PELORA_EXPORT void SetBalance(PlayerHandle player, float balance) noexcept;
// Seconds.
PELORA_EXPORT double GetCurrentTime(PlayerHandle player) noexcept;
// A fast seek may land on a nearby key frame.
PELORA_EXPORT void SetCurrentTime(PlayerHandle player, double seconds, bool fast) noexcept;
// 0 to 1.
PELORA_EXPORT float GetBufferingProgress(PlayerHandle player) noexcept;
// False until the media can play.
PELORA_EXPORT bool HasVideo(PlayerHandle player) noexcept;
// False until the media has opened.
PELORA_EXPORT bool HasAudio(PlayerHandle player) noexcept;
// Whether size, frame rate and duration are known.
PELORA_EXPORT bool HasMetaData(PlayerHandle player) noexcept;
// Whether enough has loaded to start.
PELORA_EXPORT bool CanPlay(PlayerHandle player) noexcept;
// From Play to Pause or the end.
PELORA_EXPORT bool IsPlaying(PlayerHandle player) noexcept;
// True until the first EndUpdate after the seek has completed.
PELORA_EXPORT bool IsSeeking(PlayerHandle player) noexcept;
// Whether playback has reached the end.
PELORA_EXPORT bool IsFinished(PlayerHandle player) noexcept;
// Whether the media engine is loading, which it may do while it plays.
PELORA_EXPORT bool IsBuffering(PlayerHandle player) noexcept;
// From running out of data to the next frame.
PELORA_EXPORT bool IsPlaybackStalled(PlayerHandle player) noexcept;
// Pixels.
PELORA_EXPORT int32_t GetWidth(PlayerHandle player) noexcept;
// Pixels.
PELORA_EXPORT int32_t GetHeight(PlayerHandle player) noexcept;
// Frames per second; 0 when the media does not say.
PELORA_EXPORT float GetFrameRate(PlayerHandle player) noexcept;
// Static ASCII text that names the kind of player. Null: "Unknown".
PELORA_EXPORT const char* GetPlayerDescription(PlayerHandle player) noexcept;
// The HRESULT behind the last error: the platform's for LoadFailed, DXGI_ERROR_UNSUPPORTED with
// DecodeFailed for a picture larger than the device's largest texture. Reading does not clear it.
PELORA_EXPORT int32_t GetLastExtendedErrorCode(PlayerHandle player) noexcept;
// Fills the caller's record.
PELORA_EXPORT void GetPlayerState(PlayerHandle player, PlayerState* state) noexcept;
// Fills the caller's record.
PELORA_EXPORT void GetAssetInfo(PlayerHandle player, AssetInfo* info) noexcept;
// Counts of samples and frames; false unless Hap or NotchLC is being decoded. Null outputs are skipped.
PELORA_EXPORT bool GetDecoderPerformance(PlayerHandle player, int32_t* decodingCount, int32_t* waitingCount,
                                         int32_t* droppedCount) noexcept;

// ---- The picture ----

// An ID3D11ShaderResourceView or an ID3D12Resource, without a reference. Ask again each frame: a
// change of size replaces it.
PELORA_EXPORT void* GetTexturePointer(PlayerHandle player) noexcept;
// Always null.
PELORA_EXPORT void* GetTexturePointers(PlayerHandle player) noexcept;
// 1 BGRX8, 2 BGRA8, 11 R10G10B10A2, 12 A8; -1 without a texture. Null: -1.
PELORA_EXPORT int32_t GetTextureFormat(PlayerHandle player) noexcept;
// False for the bottom-up RGB video of DirectShow. Null: true.
PELORA_EXPORT bool IsTextureTopDown(PlayerHandle player) noexcept;
// True when sampling gives values that need no conversion from sRGB. Null: true.
PELORA_EXPORT bool IsTextureSampleLinear(PlayerHandle player) noexcept;
// Rises whenever the texture gets a new frame.
PELORA_EXPORT int32_t GetTextureFrameCount(PlayerHandle player) noexcept;
// Of the frame in the texture, in 100-ns units; INT64_MIN before the first.
PELORA_EXPORT int64_t GetTextureTimeStamp(PlayerHandle player) noexcept;
// Hap and NotchLC read by the plugin's QuickTime parser report 2, whatever the file says. Null: 1.
PELORA_EXPORT float GetTexturePixelAspectRatio(PlayerHandle player) noexcept;

// Takes a buffered frame; the time stamp is in 100-ns units. On entry the record names the frame
// locked before, which is given back on success. While the queue primes, only force gets a frame.
PELORA_EXPORT bool LockTextureFrame(PlayerHandle player, FrameSelectMode mode, int64_t timeStamp,
                                    TextureFrame* frame, bool force) noexcept;
// Gives a locked frame back.
PELORA_EXPORT void UnlockTextureFrame(PlayerHandle player, const TextureFrame* frame) noexcept;
// Releases one COM reference of the frame's texture, which the caller must have added.
PELORA_EXPORT void ReleaseTextureFrame(PlayerHandle player, const TextureFrame* frame) noexcept;
// False without frame buffering.
PELORA_EXPORT bool GetBufferedFramesState(PlayerHandle player, BufferedFramesState* state) noexcept;
// Drops the ready frames and primes again; locked frames stay locked.
PELORA_EXPORT void FlushFrameBuffering(PlayerHandle player) noexcept;

// Asks the next ExtractFrames event to wait for a new frame.
PELORA_EXPORT void StartExtractFrame(PlayerHandle player) noexcept;
// Blocks until that has happened, for about half a second at most.
PELORA_EXPORT void WaitForExtract(PlayerHandle player) noexcept;

// ---- Captured sound ----

// Audio thread. Fills the caller's buffer with interleaved floats; both counts are in floats.
PELORA_EXPORT int32_t GrabAudio(PlayerHandle player, float* buffer, int32_t sampleCount,
                                int32_t channelCount) noexcept;
// Samples waiting, over all channels.
PELORA_EXPORT int32_t GetAudioBufferedSampleCount(PlayerHandle player) noexcept;
// -1 unless sound is captured. Null: -1.
PELORA_EXPORT int32_t GetAudioChannelCount(PlayerHandle player) noexcept;
// The SPEAKER_ bits of the captured sound.
PELORA_EXPORT int32_t GetAudioChannelMask(PlayerHandle player) noexcept;

// ---- Spatial sound, in the Audio360 output mode, after EndOpenSource ----

// A quaternion.
PELORA_EXPORT void SetHeadOrientation(PlayerHandle player, float x, float y, float z, float w) noexcept;
// The spatialiser's channel map, used when the media does not name one.
PELORA_EXPORT void SetAudioChannelMode(PlayerHandle player, int32_t mode) noexcept;
// Whether sound outside the focus is lowered.
PELORA_EXPORT void SetAudioFocusEnabled(PlayerHandle player, bool enabled) noexcept;
// In the spatialiser's units.
PELORA_EXPORT void SetAudioFocusProps(PlayerHandle player, float offFocusLevel, float focusWidth) noexcept;
// A quaternion.
PELORA_EXPORT void SetAudioFocusRotation(PlayerHandle player, float x, float y, float z, float w) noexcept;

}  // namespace Pelora::Exports
