#pragma once

#include "tests/host/EngineDevice.h"
#include "tests/host/RenderThread.h"

#include <vector>

namespace Pelora::Testing {

// Plays the engine's part for a plugin: the interface registry, a real graphics device and a render
// thread. The engine's interfaces are plain function pointers, so one host exists at a time.
class EngineHost {
public:
    // A null device is an engine that renders with OpenGL.
    explicit EngineHost(std::unique_ptr<EngineDevice> device = CreateEngineDevice11());
    // Fails the test when a plugin has left a callback behind.
    ~EngineHost();

    IUnityInterfaces* Interfaces();
    EngineDevice& Device() { return *device_; }

    // Waits for the work and passes on what it throws.
    void RunOnRenderThread(std::function<void()> work) { renderThread_.Post(std::move(work)).get(); }
    std::future<void> PostToRenderThread(std::function<void()> work) {
        return renderThread_.Post(std::move(work));
    }

    // Reads back, on the render thread, a texture that a plugin has handed to the engine.
    Texels ReadTexture(void* texturePointer, int mipLevel = 0);

    void SendDeviceEvent(UnityDeviceEvent event);
    size_t CountDeviceCallbacks() const { return deviceCallbacks_.size(); }

private:
    static void* FindInterface(UnityInterfaceId id);

    std::unique_ptr<EngineDevice> device_;
    std::vector<UnityDeviceEventCallback> deviceCallbacks_;
    RenderThread renderThread_;
};

// The game thread is a single-threaded apartment, and the engine dispatches its messages each frame.
void PumpMessages();

}  // namespace Pelora::Testing
