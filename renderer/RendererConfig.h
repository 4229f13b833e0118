#pragma once

#include "renderer/ResourceDescription.h"

struct IDXGIAdapter;

namespace Pelora {

// The renderer takes references of its own on the adapter and the device.
struct RendererConfig {
    RendererKind kind = RendererKind::None;
    IDXGIAdapter* adapter = nullptr;  // for a device of the renderer's own; null is the default adapter
    IUnknown* device = nullptr;       // adopted instead of making one
    float minimumFeatureLevel = 0;    // as in 10.1; 0 accepts any
    int32_t maximumFrameLatency = 0;  // 0 leaves the driver's choice
    bool multithreadProtection = false;
    bool keyedMutexes = false;
    bool videoSupport = false;
};

}  // namespace Pelora
