/*
 * Holds the plugin's entry points for Unity: loading and unloading, render events, and the making
 * and ending of players. Loading starts the private device and unloading stops it. In between,
 * render events update the textures of all registered players and free resources no longer in use.
 */
#include "PeloraVideoWinRT-Desktop/Module.h"
#include "renderer/ConvertFormatBlit.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

namespace Pelora::Exports {

using WinRT::PlayerInstance;
namespace Module = WinRT::Module;

const char* GetPluginVersion() noexcept {
    return kPluginVersion;
}

void UnityPluginLoad(IUnityInterfaces* interfaces) noexcept {
    GuardQuietly([&] {
        OnPluginLoad({.pluginText = "Pelora Video 3.0 WinRT",
                      .useKeyedMutex = false,
                      .interfaces = interfaces,
                      .unloadPlugin = UnityPluginUnload});
        if (interfaces) Module::StartPrivateDevice();
    });
}

// The order matters: the private device stops first, and the blit resources are released while
// Unity's renderer can still be fetched, before OnPluginUnload.
void UnityPluginUnload() noexcept {
    Module::StopPrivateDevice();
    if (const auto renderer = GetUnityRenderer()) ReleaseBlitResources(*renderer);
    OnPluginUnload();
    Module::StayLoadedIfInUse();
}

RenderEventFunction GetRenderEventFunc() noexcept {
    return UnityRenderEvent;
}

void UnityRenderEvent(RenderEvent event) noexcept {
    // Events other than these two are ignored.
    if (event == RenderEvent::Render) OnRenderEvent_EndRender();
    if (event == RenderEvent::CollectGarbage) OnRenderEvent_FreeTextures();
}

void OnRenderEvent_BeginRender() noexcept {}

void OnRenderEvent_EndRender() noexcept {
    const auto renderer = GetPrivateRenderer();
    // Without a private renderer there is nothing to draw with, and the players are left alone.
    if (renderer)
        Module::Players().ForEach([&](PlayerInstance& player) { player.UpdateTextures(*renderer); });
}

void OnRenderEvent_FreeTextures() noexcept {
    GetResourceRegistry().CollectGarbage();
}

// Each output is optional, and a null player leaves both unwritten.
void DebugValues(PlayerHandle player, int32_t* privateRendererPresent,
                 int32_t* unityRendererPresent) noexcept {
    if (!player) return;
    if (privateRendererPresent) *privateRendererPresent = GetPrivateRenderer() != nullptr;
    if (unityRendererPresent) *unityRendererPresent = GetUnityRenderer() != nullptr;
}

PlayerHandle CreatePlayer() noexcept {
    return reinterpret_cast<PlayerHandle>(Module::Players().Add(MakeUnique<PlayerInstance>()));
}

void DestroyPlayer(PlayerHandle player) noexcept {
    Module::Players().Destroy(Module::ToPlayer(player));
}

}  // namespace Pelora::Exports
