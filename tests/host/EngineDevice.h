#pragma once

#include "platform/Com.h"
#include "platform/UnityPlugin.h"
#include "tests/support/Texels.h"

namespace Pelora::Testing {

// The graphics device that the engine renders with.
class EngineDevice {
public:
    virtual ~EngineDevice() = default;

    virtual UnityRendererKind Kind() const = 0;
    // An ID3D11Device or an ID3D12Device.
    virtual IUnknown* Native() const = 0;
    // Takes a pointer that a plugin has handed to the engine.
    virtual Texels ReadTexture(void* texturePointer, int mipLevel) = 0;
};

// Also puts the stand-in for shared textures and the checker of every Direct3D 11 call in place.
// Throws when there is no device.
std::unique_ptr<EngineDevice> CreateEngineDevice11();
// The same, and it puts every Direct3D 12 call of the process under validation.
std::unique_ptr<EngineDevice> CreateEngineDevice12();

}  // namespace Pelora::Testing
