#pragma once

#include "renderer/GpuResource.h"

#include <algorithm>
#include <array>

namespace Pelora {

enum class ResourceUsage : int32_t { Read = 1, ReadWrite = 2 };
enum class Topology : int32_t { Undefined = 0, TriangleStrip = 1, TriangleList = 2 };

// The values of each state:
//   BlendEnable      0 off, 1 on
//   blend factors    0 zero, 1 one, 2 source colour, 4 source alpha, 6 destination alpha, 8 destination
//                    colour, 13 blend factor, each followed by its inverse; 10 source alpha saturated
//   BlendOperation   0 add, 1 subtract, 2 reverse subtract, 3 minimum, 4 maximum
//   CullMode         0 none, 1 front faces, 2 back faces
enum class RenderState : int32_t { BlendEnable, SourceBlend, DestinationBlend, BlendOperation, CullMode };

struct RenderStates {
    int32_t operator[](RenderState state) const { return values[static_cast<size_t>(state)]; }

    // Tells different blend states apart.
    uint32_t BlendKey() const {
        return (values[0] & 1) | (values[1] & 15) << 1 | (values[2] & 15) << 5 | (values[3] & 7) << 9;
    }

    // Direct3D 11 and 12 number these alike, and name the fields of a target's blending alike.
    template <class TargetBlend>
    void DescribeBlending(TargetBlend& target) const {
        const auto toFactor = [](int32_t code) {
            return static_cast<decltype(target.SrcBlend)>(code == 11 || code == 12 ? 2 : code + 1);
        };
        const auto toOperation = [](int32_t code) { return static_cast<decltype(target.BlendOp)>(code + 1); };
        target.BlendEnable = (*this)[RenderState::BlendEnable] != 0;
        target.SrcBlend = toFactor((*this)[RenderState::SourceBlend]);
        target.DestBlend = toFactor((*this)[RenderState::DestinationBlend]);
        target.BlendOp = toOperation((*this)[RenderState::BlendOperation]);
        target.SrcBlendAlpha = toFactor(1);
        target.DestBlendAlpha = toFactor(0);
        target.BlendOpAlpha = toOperation(0);
        target.RenderTargetWriteMask = target.BlendEnable ? 0b0111 : 0b1111;  // blending leaves alpha alone
    }

    std::array<int32_t, 5> values = {0, 1, 0, 0, 2};
};

struct Viewport {
    bool IsEmpty() const { return width * height == 0; }
    RECT Scissor() const {
        return {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                static_cast<LONG>(y + height)};
    }
    template <class Native>
    Native As() const {
        return {x, y, width, height, minDepth, maxDepth};
    }

    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float minDepth = 0;
    float maxDepth = 1;
};

template <class Resource>
struct Binding {
    Resource* resource = nullptr;
    ResourceUsage usage = ResourceUsage::Read;
};

// What the next draw or dispatch uses. Every pointer is borrowed.
struct PipelineState {
    static constexpr uint32_t kSlotCount = 2;

    GpuShader* Shader(ShaderStage stage) const { return shaders[static_cast<size_t>(stage) - 1]; }
    bool IsCompute() const { return Shader(ShaderStage::Compute) != nullptr; }

    // Callers fill slot 0 before slot 1.
    uint32_t CountTextures() const {
        return std::ranges::count_if(textures, [](const auto& slot) { return slot.resource != nullptr; });
    }

    GpuTexture* renderTarget = nullptr;
    RenderStates renderStates;
    Viewport viewport;
    GpuMesh* mesh = nullptr;
    std::array<Binding<GpuTexture>, kSlotCount> textures;
    std::array<Binding<GpuResource>, kSlotCount> computeResources;
    std::array<GpuShader*, 3> shaders = {};
};

}  // namespace Pelora
