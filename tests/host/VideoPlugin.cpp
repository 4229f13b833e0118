/*
 * Loads the plugin, opens players in it and plays the part of the engine's frame loop. Opening has
 * two stages, Create and then EndOpenSource, so that settings can reach the player between them.
 * RunFrame is the unit of progress, and RunUntil repeats it before each look at the condition.
 */
#include "tests/host/VideoPlugin.h"

#include "tests/standins/mediaengine/SourceResolver.h"
#include "tests/support/Files.h"
#include "tests/support/Wait.h"

#include <stdexcept>

namespace Pelora::Testing {

VideoPlugin::VideoPlugin(EngineHost& host, Options options) : PlaybackPlugin(host, L"PeloraVideo.dll") {
    InterceptByteStreamHandlers(Module());
    UnityPluginLoad(host.Interfaces());
    if (options.callsInit && !Init(options.linearColour)) throw std::runtime_error("Init failed");
}

VideoPlugin::~VideoPlugin() {
    Deinit();
    UnityPluginUnload();
}

PlayerHandle VideoPlugin::Create(const OpenOptions& options) const {
    // Software has no API of its own: it is MediaEngine with the hardware argument false.
    const VideoApi api =
        options.kind == PlayerKind::DirectShow ? VideoApi::DirectShow : VideoApi::MediaEngine;
    const PlayerHandle player =
        BeginOpenSource(nullptr, api, options.audioOutput, options.kind == PlayerKind::Hardware,
                        options.mipmaps, options.alphaHint, options.realTime, options.tenBit,
                        options.audioDeviceName, options.hostSampleRate, options.preferredFilters.data(),
                        static_cast<int32_t>(options.preferredFilters.size()), options.audioChannelMode);
    SetHapNotchLCEnabled(player, options.hapAndNotchLC);
    SetCustomMovParserEnabled(player, options.hapAndNotchLC);
    // Runs after the two settings above, so that the callback has the last word on them.
    if (options.beforeOpen) options.beforeOpen(player);
    return player;
}

PlayerHandle VideoPlugin::Open(const std::string& path, const OpenOptions& options) const {
    return EndOpenSource(Create(options), ToWindowsPath(path).c_str());
}

void VideoPlugin::RunFrame(PlayerHandle player) const {
    PumpMessages();
    Update(player);
    EndUpdate(player);
    // The render event follows both updates, so it works on the state they leave.
    Issue(RenderEvent::Render);
    Issue(RenderEvent::CollectGarbage);
}

bool VideoPlugin::RunUntil(PlayerHandle player, const std::function<bool()>& condition) const {
    return WaitUntil([&] {
        RunFrame(player);
        return condition();
    });
}

Image VideoPlugin::ReadPicture(PlayerHandle player) const {
    void* texture = GetTexturePointer(player);
    if (!texture) return {};
    const Image picture = Host().ReadTexture(texture).ToImage();
    // Rows are flipped only when the plugin reports a bottom-up texture, so callers compare
    // pictures in one orientation.
    return IsTextureTopDown(player) ? picture : FlipVertically(picture);
}

}  // namespace Pelora::Testing
