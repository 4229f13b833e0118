/*
 * Connects the plugin to Unity: loading and unloading, Init and Deinit, and the render events that
 * drive the players. Init starts the module on the game thread, and UnityRenderEvent then visits
 * every listed player for drawing or extraction.
 */
#include "PeloraVideoDesktop/api/Module.h"
#include "include/PeloraVideo.h"
#include "renderer/UnityGraphics.h"

namespace Pelora::Exports {
namespace {

using Quen::MediaPlayerBase;
namespace Module = Quen::Module;

// Whatever players draw must stand between these two calls: they restore the engine's render target
// on Direct3D 11 and submit the work on Direct3D 12.
template <class Action>
void RunPlayersInRenderEvent(Renderer* renderer, Action&& action) {
    if (renderer) renderer->BeginRenderEvent();
    Module::Players().ForEach(action);
    if (renderer) renderer->EndRenderEvent(false);
}

void RenderPlayer(MediaPlayerBase& player) {
    player.PreRender();
    player.Render(true);
}

}  // namespace

bool Init(bool linearColour) noexcept {
    return GuardOr(false, [&] { return Module::Start(linearColour); });
}

void Deinit() noexcept {
    GuardQuietly(Module::Stop);
}

const char* GetPluginVersion() noexcept {
    return kPluginVersion;
}

void UnityPluginLoad(IUnityInterfaces* interfaces) noexcept {
    OnPluginLoad({"Pelora Video 3.0", true, interfaces, UnityPluginUnload});
}

void UnityPluginUnload() noexcept {
    OnPluginUnload();
}

void UnityRenderEvent(RenderEvent event) noexcept {
    // Events can arrive before Init or after Deinit, when there is nothing to draw with.
    if (!Module::IsStarted()) return;
    const auto renderer = GetUnityRenderer();
    switch (event) {
    case RenderEvent::Render:
        // Drawing needs Unity's renderer and is skipped without it, whereas ExtractFrames still
        // reaches the players with a null one.
        if (renderer) RunPlayersInRenderEvent(renderer.get(), RenderPlayer);
        break;
    case RenderEvent::CollectGarbage: GetResourceRegistry().CollectGarbage(); break;
    case RenderEvent::ExtractFrames:
        RunPlayersInRenderEvent(renderer.get(), [](MediaPlayerBase& player) { player.ExtractFrame(); });
        break;
    }
}

RenderEventFunction GetRenderEventFunc() noexcept {
    return UnityRenderEvent;
}

}  // namespace Pelora::Exports
