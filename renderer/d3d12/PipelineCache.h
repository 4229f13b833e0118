#pragma once

#include "renderer/PipelineState.h"
#include "renderer/d3d12/RootSignature.h"

#include <map>

namespace Pelora::Direct3D12 {

// Direct3D 12 has no shader objects: the bytecode becomes part of each pipeline state.
struct ShaderCode {
    uint32_t id = 0;  // 0 is no shader; unlike an address, it never comes to mean another one
    D3D12_SHADER_BYTECODE bytecode = {};
};

struct PipelineDescription {
    RootLayout layout;
    std::array<ShaderCode, 2> shaders;  // in the order of the layout's constant tables
    RenderStates renderStates;
    DXGI_FORMAT targetFormat = DXGI_FORMAT_UNKNOWN;
};

// Borrowed from the cache.
struct Pipeline {
    explicit operator bool() const { return state != nullptr; }

    ID3D12RootSignature* signature = nullptr;
    ID3D12PipelineState* state = nullptr;
};

// Root signatures and pipeline states, each made on first use. Not thread-safe.
class PipelineCache {
public:
    // Empty when it cannot be made. May throw.
    Pipeline Obtain(ID3D12Device* device, const PipelineDescription& description);
    // Drops the pipeline states that contain the shader.
    void Forget(uint32_t shaderId);

private:
    struct Key {
        auto operator<=>(const Key&) const = default;

        RootLayout layout;
        std::array<uint32_t, 2> shaderIds;
        uint32_t blendKey;
        DXGI_FORMAT targetFormat;
    };

    std::map<RootLayout, ComPtr<ID3D12RootSignature>> signatures_;
    std::map<Key, ComPtr<ID3D12PipelineState>> states_;
};

}  // namespace Pelora::Direct3D12
