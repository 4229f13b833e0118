#pragma once

#include "platform/Com.h"
#include "renderer/GpuResource.h"
#include "renderer/ReadBackRing.h"
#include "renderer/d3d11/KeyedMutex.h"

#include <d3d11_1.h>

#include <optional>

namespace Pelora::Direct3D11 {

// The views are made with the texture, so that the game thread can ask for one while the render
// thread draws.
struct TextureInstance final : GpuResourceInstance {
    IUnknown* GetNativeObject() const override { return texture.Get(); }
    IUnknown* GetShaderResourceView() const override { return shaderView.Get(); }

    ComPtr<ID3D11Texture2D> texture;
    D3D11_TEXTURE2D_DESC description = {};
    KeyedMutex keyedMutex;  // absent unless the texture is shared with one
    ComPtr<ID3D11ShaderResourceView> shaderView;
    ComPtr<ID3D11RenderTargetView> targetView;
    ComPtr<ID3D11UnorderedAccessView> unorderedView;
    ComPtr<ID3D11DepthStencilView> depthView;         // the back buffer only
    std::optional<UINT> computeReadSlot;              // where the compute stage last read it
    std::array<ComPtr<IUnknown>, 3> extraReferences;  // see Renderer::AddRefTextureViews
    ComPtr<ID3D11Texture2D> uploadCopy;
    ReadBackRing<ComPtr<ID3D11Texture2D>> readBackRing;
};

struct MeshInstance final : GpuResourceInstance {
    ComPtr<ID3D11Buffer> vertexBuffer;
    ComPtr<ID3D11InputLayout> inputLayout;
    UINT stride = 0;
};

struct ShaderInstance final : GpuResourceInstance {
    ComPtr<ID3D11VertexShader> vertexShader;
    ComPtr<ID3D11PixelShader> pixelShader;
    ComPtr<ID3D11ComputeShader> computeShader;
    std::span<const uint8_t> bytecode;  // input layouts are checked against it
};

struct ConstantBufferInstance final : GpuResourceInstance {
    ComPtr<ID3D11Buffer> buffer;
    size_t byteSize = 0;
};

struct BufferInstance final : GpuResourceInstance {
    ComPtr<ID3D11Buffer> buffer;
    ComPtr<ID3D11ShaderResourceView> shaderView;
    ComPtr<ID3D11Buffer> uploadCopy;
    size_t byteSize = 0;
    bool isStaging = false;
};

}  // namespace Pelora::Direct3D11
