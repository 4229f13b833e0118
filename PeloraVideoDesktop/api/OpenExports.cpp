/*
 * Opens media in a player, creating one when the caller has none, and closes it again. A path
 * takes BeginOpenSource, which applies the options, and then EndOpenSource. A buffer goes in whole
 * through OpenSourceFromBuffer, or in pieces through StartOpenSourceFromBuffer,
 * AddChunkToSourceBuffer and EndOpenSourceFromBuffer, which applies the options only at the end.
 * The steps run through RunOrClose, which destroys the player on failure, so the caller must go on
 * with the returned handle and drop the old one.
 */
#include "PeloraVideoDesktop/api/Module.h"
#include "include/PeloraVideo.h"

#include <optional>

namespace Pelora::Exports {
namespace {

using Quen::MediaPlayerBase;
namespace Module = Quen::Module;

// Holds the caller's bare pointers, so it must not outlive the exported call that fills it.
struct OpenOptions {
    AudioOutputMode audioOutputMode;
    bool mipmaps;
    bool alphaHint;
    bool realTime;
    bool tenBit;
    const wchar_t* audioDeviceName;
    int32_t hostSampleRate;
    const wchar_t* const* preferredFilterNames;
    int32_t preferredFilterCount;
    std::optional<int32_t> audioChannelMode;
};

void ApplyOptions(MediaPlayerBase& player, const OpenOptions& options) {
    player.SetAudioOutput(options.audioOutputMode, options.hostSampleRate);
    // Only BeginOpenSource supplies a mode; after the buffer opens this is empty and the player
    // keeps the mode it has.
    if (options.audioChannelMode) player.SetAudioChannelMode(*options.audioChannelMode);
    player.SetAudioOutputDeviceName(options.audioDeviceName);
    player.SetMipmapsEnabled(options.mipmaps);
    player.SetRealTimeModeEnabled(options.realTime);
    player.Set10BitTexturesEnabled(options.tenBit);
    player.SetAlphaHintEnabled(options.alphaHint);
    // A player that is opened again would otherwise add the new names to those of its previous
    // open.
    player.ClearPreferredFilters();
    for (int32_t index = 0; options.preferredFilterNames && index < options.preferredFilterCount; ++index) {
        // Null entries are skipped, not taken as the end: a count of 3 with a null in the middle
        // still adds the first and the third name.
        if (const wchar_t* name = options.preferredFilterNames[index]) player.AddPreferredFilter(name);
    }
}

// With a handle given, videoApi and useHardware are ignored; a player never changes its kind.
PlayerHandle CreateUnlessGiven(PlayerHandle handle, VideoApi videoApi, bool useHardware) {
    return handle ? handle : Module::ToHandle(Module::CreatePlayer(videoApi, useHardware));
}

// A step of an open that fails or throws is the end of the player.
template <class Step>
PlayerHandle RunOrClose(PlayerHandle handle, Step&& step) {
    // A null handle skips the step and comes back as null, so a failed creation or an earlier
    // failed step passes through the rest of an open without special handling.
    if (handle && GuardOr(false, [&] { return step(*Module::ToPlayer(handle)); })) return handle;
    CloseSource(handle);
    return nullptr;
}

template <class Step>
PlayerHandle Open(PlayerHandle handle, Step&& step) {
    handle = RunOrClose(handle, step);
    // Must use the reassigned handle: after a failed step the old one points to a destroyed
    // player.
    Update(handle);
    return handle;
}

PlayerHandle Configure(PlayerHandle handle, const OpenOptions& options) {
    return RunOrClose(handle, [&](MediaPlayerBase& player) {
        ApplyOptions(player, options);
        // The setters report no failure, so only an exception closes the player here.
        return true;
    });
}

}  // namespace

PlayerHandle BeginOpenSource(PlayerHandle handle, VideoApi videoApi, AudioOutputMode audioOutputMode,
                             bool useHardware, bool mipmaps, bool alphaHint, bool realTime, bool tenBit,
                             const wchar_t* audioDeviceName, int32_t hostSampleRate,
                             const wchar_t* const* preferredFilterNames, int32_t preferredFilterCount,
                             int32_t audioChannelMode) noexcept {
    return Configure(CreateUnlessGiven(handle, videoApi, useHardware),
                     {audioOutputMode, mipmaps, alphaHint, realTime, tenBit, audioDeviceName, hostSampleRate,
                      preferredFilterNames, preferredFilterCount, audioChannelMode});
}

PlayerHandle EndOpenSource(PlayerHandle handle, const wchar_t* path) noexcept {
    // A null path counts as a failed open and therefore closes the player.
    return Open(handle, [&](MediaPlayerBase& player) { return path && player.OpenSource(path); });
}

PlayerHandle OpenSourceFromBuffer(PlayerHandle handle, const uint8_t* data, uint32_t size, VideoApi videoApi,
                                  AudioOutputMode audioOutputMode, bool useHardware, bool mipmaps,
                                  bool alphaHint, bool realTime, bool tenBit, const wchar_t* audioDeviceName,
                                  int32_t hostSampleRate, const wchar_t* const* preferredFilterNames,
                                  int32_t preferredFilterCount) noexcept {
    handle = Configure(CreateUnlessGiven(handle, videoApi, useHardware),
                       {audioOutputMode, mipmaps, alphaHint, realTime, tenBit, audioDeviceName,
                        hostSampleRate, preferredFilterNames, preferredFilterCount});
    return Open(handle, [&](MediaPlayerBase& player) { return player.OpenSourceFromBuffer(data, size); });
}

PlayerHandle StartOpenSourceFromBuffer(PlayerHandle handle, VideoApi videoApi, uint64_t totalSize) noexcept {
    // Only DirectShow gets a new player for a piecewise open, while an existing player is tried
    // whatever videoApi says. The check comes before the creation, so there is nothing to clean
    // up.
    if (!handle && videoApi != VideoApi::DirectShow) return nullptr;
    return RunOrClose(CreateUnlessGiven(handle, videoApi, false),
                      [&](MediaPlayerBase& player) { return player.StartOpenSourceFromBuffer(totalSize); });
}

// The unnamed flag has no effect, and no player is created here: a null handle is returned as
// null.
PlayerHandle EndOpenSourceFromBuffer(PlayerHandle handle, AudioOutputMode audioOutputMode, bool, bool mipmaps,
                                     bool alphaHint, bool realTime, bool tenBit,
                                     const wchar_t* audioDeviceName, int32_t hostSampleRate,
                                     const wchar_t* const* preferredFilterNames,
                                     int32_t preferredFilterCount) noexcept {
    handle = Configure(handle, {audioOutputMode, mipmaps, alphaHint, realTime, tenBit, audioDeviceName,
                                hostSampleRate, preferredFilterNames, preferredFilterCount});
    return Open(handle, [](MediaPlayerBase& player) { return player.EndOpenSourceFromBuffer(); });
}

void CloseSource(PlayerHandle handle) noexcept {
    if (handle) Module::Players().Destroy(Module::ToPlayer(handle));
}

}  // namespace Pelora::Exports
