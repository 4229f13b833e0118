/*
 * Describes the function tables through which the engine lends a plugin its services. A plugin
 * starts from IUnityInterfaces, asks Get for a graphics interface, and reads from it the renderer
 * or the device. Members are found by offset, so their order must match the engine's.
 */
#pragma once

// The leading members of the engine's native plugin interfaces: as much as the plugins call.

#include <cstdint>

struct ID3D11Device;
struct ID3D12Device;

struct UnityInterfaceId {
    uint64_t high;
    uint64_t low;

    bool operator==(const UnityInterfaceId&) const = default;
};

struct IUnityInterfaces {
    void* (*GetInterface)(UnityInterfaceId id);
    void (*RegisterInterface)(UnityInterfaceId id, void* implementation);
    void* (*GetInterfaceSplit)(uint64_t high, uint64_t low);
    void (*RegisterInterfaceSplit)(uint64_t high, uint64_t low, void* implementation);

    // Null when the engine does not offer the interface.
    template <class Interface>
    Interface* Get() {
        // Both halves of the identifier travel as plain integers, and the cast relies on kId
        // naming the very type asked for.
        return static_cast<Interface*>(GetInterfaceSplit(Interface::kId.high, Interface::kId.low));
    }
};

// The engine may report other numbers; with a fixed underlying type those are still valid values,
// so a switch needs a default.
enum class UnityRendererKind : int32_t { Direct3D11 = 2, OpenGLCore = 17, Direct3D12 = 18 };
enum class UnityDeviceEvent : int32_t { Initialize = 0, Shutdown = 1, BeforeReset = 2, AfterReset = 3 };

using UnityDeviceEventCallback = void (*)(UnityDeviceEvent event);

struct IUnityGraphics {
    static constexpr UnityInterfaceId kId = {0x7CBA0A9CA4DDB544, 0x8C5AD4926EB17B11};

    UnityRendererKind (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(UnityDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(UnityDeviceEventCallback callback);
};

struct IUnityGraphicsD3D11 {
    static constexpr UnityInterfaceId kId = {0xAAB37EF87A87D748, 0xBF76967F07EFB177};

    ID3D11Device* (*GetDevice)();
};

struct IUnityGraphicsD3D12v4 {
    static constexpr UnityInterfaceId kId = {0x498FFCC13EC94006, 0xB18F8B0FF67778C8};

    ID3D12Device* (*GetDevice)();
};
