#pragma once

// The Unity renderer: the one over the engine's own device. Loading and unloading happen on the
// engine's main thread; the getters serve any thread.

#include "platform/UnityPlugin.h"
#include "renderer/Renderer.h"

namespace Pelora {

struct PluginLoadInfo {
    const char* pluginText;
    bool useKeyedMutex;
    IUnityInterfaces* interfaces;
    void (*unloadPlugin)();  // the library's UnityPluginUnload, run when the engine's device shuts down
};

// False when the engine runs neither Direct3D 11 nor 12, or when the renderer exists already.
bool CreateUnityRenderer(const PluginLoadInfo& info);
// Safe to run twice; false when there was no renderer.
bool DestroyUnityRenderer();

inline bool OnPluginLoad(const PluginLoadInfo& info) {
    return CreateUnityRenderer(info);
}

inline void OnPluginUnload() {
    DestroyUnityRenderer();
}

// Null before the plugin is loaded and after the engine's device has shut down.
std::shared_ptr<Renderer> GetUnityRenderer();
// The adapter of the engine's device; null without a Unity renderer.
ComPtr<IDXGIAdapter> GetRendererAdapter();

// What the engine samples: the shader-resource view on Direct3D 11, the resource on Direct3D 12.
// Makes or opens the texture on the renderer when needed. Borrowed; null when either argument is.
void* GetNativeTexturePointer(GpuTexture* texture, Renderer* renderer);
// The same, but only when the texture is there already: null where it would have to be made.
void* FindNativeTexturePointer(const GpuTexture* texture, const Renderer* renderer);

}  // namespace Pelora
