/*
 * Answers a plugin's requests for engine interfaces, keeps the list of its device-event callbacks
 * and passes events on to them. The interfaces are static tables of functions without captures,
 * which find the current host through one global pointer. The constructor sets that pointer and
 * the destructor clears it, so a plugin may call the tables only while a host lives.
 */
#include "tests/host/EngineHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Pelora::Testing {
namespace {

EngineHost* host = nullptr;

}  // namespace

EngineHost::EngineHost(std::unique_ptr<EngineDevice> device) : device_(std::move(device)) {
    host = this;
}

EngineHost::~EngineHost() {
    EXPECT_TRUE(deviceCallbacks_.empty()) << "a device-event callback outlived its plugin";
    host = nullptr;
}

IUnityInterfaces* EngineHost::Interfaces() {
    static IUnityInterfaces interfaces = {
        .GetInterface = FindInterface,
        .GetInterfaceSplit = [](uint64_t high, uint64_t low) { return FindInterface({high, low}); }};
    return &interfaces;
}

void* EngineHost::FindInterface(UnityInterfaceId id) {
    // Each function looks up the host when it is called, so the tables made for the first host
    // also serve the ones after it.
    static IUnityGraphics graphics = {
        [] { return host->device_ ? host->device_->Kind() : UnityRendererKind::OpenGLCore; },
        [](UnityDeviceEventCallback callback) { host->deviceCallbacks_.push_back(callback); },
        [](UnityDeviceEventCallback callback) {
            // std::erase returns how many entries it removed: 0 for a callback that was never
            // registered, 2 for one registered twice. Both fail the test.
            EXPECT_EQ(std::erase(host->deviceCallbacks_, callback), 1u)
                << "unbalanced device-event registration";
        }};
    static IUnityGraphicsD3D11 direct3D11 = {
        [] { return reinterpret_cast<ID3D11Device*>(host->device_->Native()); }};
    static IUnityGraphicsD3D12v4 direct3D12 = {
        [] { return reinterpret_cast<ID3D12Device*>(host->device_->Native()); }};

    // A null device counts as OpenGL, so neither Direct3D table is given out and their functions
    // never meet the null pointer.
    const UnityRendererKind kind = graphics.GetRenderer();
    if (id == IUnityGraphics::kId) return &graphics;
    if (id == IUnityGraphicsD3D11::kId && kind == UnityRendererKind::Direct3D11) return &direct3D11;
    if (id == IUnityGraphicsD3D12v4::kId && kind == UnityRendererKind::Direct3D12) return &direct3D12;
    return nullptr;
}

Texels EngineHost::ReadTexture(void* texturePointer, int mipLevel) {
    Texels texels;
    // The work may write to a local variable because this call waits for it.
    RunOnRenderThread([&] { texels = device_->ReadTexture(texturePointer, mipLevel); });
    return texels;
}

void EngineHost::SendDeviceEvent(UnityDeviceEvent event) {
    // A callback may unregister itself.
    for (const UnityDeviceEventCallback callback : std::vector(deviceCallbacks_)) callback(event);
}

void PumpMessages() {
    // PeekMessageW does not wait, so the loop ends as soon as the queue is empty.
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
}

}  // namespace Pelora::Testing
