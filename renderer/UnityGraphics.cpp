/*
 * Ties the plugin to the engine's graphics device. Loading looks up the engine's interfaces,
 * registers a device callback and builds a renderer over the device it finds. When the engine
 * reports shutdown, the callback runs the stored unload function; DestroyUnityRenderer empties the
 * holder and unregisters the callback. The remaining functions read the holder or turn a texture
 * record into the pointer that the engine samples.
 */
#include "renderer/UnityGraphics.h"

#include "platform/Immortal.h"
#include "renderer/RendererFactory.h"

#include <d3d11.h>
#include <d3d12.h>

namespace Pelora {
namespace {

Immortal<RendererHolder> unityRenderer;
std::atomic<IUnityGraphics*> engineGraphics = nullptr;  // held while our callback is registered
void (*unloadPlugin)() = nullptr;

void OnGraphicsDeviceEvent(UnityDeviceEvent event) {
    if (event == UnityDeviceEvent::Shutdown && unloadPlugin) unloadPlugin();
}

template <class Interface>
IUnknown* GetEngineDevice(IUnityInterfaces& interfaces) {
    Interface* graphics = interfaces.Get<Interface>();
    return graphics ? graphics->GetDevice() : nullptr;
}

RendererConfig DescribeEngineDevice(IUnityInterfaces& interfaces, IUnityGraphics& graphics) {
    switch (graphics.GetRenderer()) {
    case UnityRendererKind::Direct3D11:
        return {.kind = RendererKind::Direct3D11, .device = GetEngineDevice<IUnityGraphicsD3D11>(interfaces)};
    case UnityRendererKind::Direct3D12:
        return {.kind = RendererKind::Direct3D12,
                .device = GetEngineDevice<IUnityGraphicsD3D12v4>(interfaces)};
    case UnityRendererKind::OpenGLCore: return {.kind = RendererKind::OpenGLCore};
    }
    // Any other engine renderer gives an empty configuration. Its null device makes
    // CreateUnityRenderer return false, as it does for OpenGLCore.
    return {};
}

}  // namespace

bool CreateUnityRenderer(const PluginLoadInfo& info) {
    IUnityGraphics* graphics = info.interfaces ? info.interfaces->Get<IUnityGraphics>() : nullptr;
    if (!graphics) return false;
    // Set before the callback is registered, so that a shutdown event cannot arrive and find no
    // function to run.
    unloadPlugin = info.unloadPlugin;
    // Registered twice and unregistered once, the callback would outlive the library.
    if (!engineGraphics.exchange(graphics)) graphics->RegisterDeviceEventCallback(OnGraphicsDeviceEvent);

    RendererConfig config = DescribeEngineDevice(*info.interfaces, *graphics);
    config.multithreadProtection = true;
    config.keyedMutexes = info.useKeyedMutex;
    // Without the engine's device a renderer would make one of its own, whose textures the engine
    // cannot sample.
    return config.device && CreateRenderer(config, *unityRenderer);
}

bool DestroyUnityRenderer() {
    const bool wasPresent = DestroyRenderer(*unityRenderer);
    // Done even when there was no renderer, because loading registers the callback before it knows
    // whether one can be made. The exchange leaves null behind, so a second run skips this.
    if (IUnityGraphics* graphics = engineGraphics.exchange(nullptr)) {
        graphics->UnregisterDeviceEventCallback(OnGraphicsDeviceEvent);
    }
    return wasPresent;
}

std::shared_ptr<Renderer> GetUnityRenderer() {
    return unityRenderer->Get();
}

ComPtr<IDXGIAdapter> GetRendererAdapter() {
    const auto renderer = GetUnityRenderer();
    return renderer ? renderer->GetDeviceAdapter() : nullptr;
}

void* GetNativeTexturePointer(GpuTexture* texture, Renderer* renderer) {
    // EnsureTexture has to come first, since the lookup below finds only an instance that exists.
    if (!texture || !renderer || !renderer->EnsureTexture(*texture)) return nullptr;
    return FindNativeTexturePointer(texture, renderer);
}

void* FindNativeTexturePointer(const GpuTexture* texture, const Renderer* renderer) {
    const GpuResourceInstance* instance = texture && renderer ? texture->FindInstance(*renderer) : nullptr;
    if (!instance) return nullptr;
    // The view is what the engine samples on Direct3D 11. While no engine is registered, the
    // caller gets the native object on that back end too.
    const bool wantsView = engineGraphics && renderer->Kind() == RendererKind::Direct3D11;
    return wantsView ? instance->GetShaderResourceView() : instance->GetNativeObject();
}

}  // namespace Pelora
