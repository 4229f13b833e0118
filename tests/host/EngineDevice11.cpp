#include "tests/host/EngineDevice.h"
#include "tests/standins/sharing/SharedTextures.h"
#include "tests/standins/validation/Direct3D11Validation.h"

#include <stdexcept>

namespace Pelora::Testing {
namespace {

class EngineDevice11 final : public EngineDevice {
public:
    EngineDevice11() {
        // With a single level in the list, creation fails on hardware that cannot reach it, and
        // does not fall back to a lower one.
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                     D3D11_CREATE_DEVICE_BGRA_SUPPORT, &level, 1, D3D11_SDK_VERSION, &device_,
                                     nullptr, nullptr))) {
            throw std::runtime_error("no Direct3D 11 device");
        }
        Direct3D11Validation::Install(device_.Get(), SharedTextures::HoldsKeyedMutex);
        SharedTextures::Install(device_.Get());
    }

    UnityRendererKind Kind() const override { return UnityRendererKind::Direct3D11; }
    IUnknown* Native() const override { return device_.Get(); }

    Texels ReadTexture(void* texturePointer, int mipLevel) override {
        const auto view = QueryAs<ID3D11ShaderResourceView>(static_cast<IUnknown*>(texturePointer));
        if (!view) throw std::runtime_error("the engine was not handed a shader-resource view");
        ComPtr<ID3D11Device> owner;
        // GetDevice adds a reference, which the ComPtr releases.
        view->GetDevice(&owner);
        if (owner.Get() != device_.Get())
            throw std::runtime_error("the engine was handed another device's texture");

        ComPtr<ID3D11Resource> resource;
        view->GetResource(&resource);
        const auto texture = QueryAs<ID3D11Texture2D>(resource);
        SharedTextures::ExpectReadable(texture.Get());
        return ReadTexels(texture.Get(), mipLevel);
    }

private:
    ComPtr<ID3D11Device> device_;
};

}  // namespace

std::unique_ptr<EngineDevice> CreateEngineDevice11() {
    return std::make_unique<EngineDevice11>();
}

}  // namespace Pelora::Testing
