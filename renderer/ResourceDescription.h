#pragma once

#include "renderer/TextureFormat.h"

#include <span>

struct IUnknown;

namespace Pelora {

enum class RendererKind : int32_t { None = 0, OpenGLCore = 1, Direct3D11 = 2, Direct3D12 = 3 };
enum class ShaderStage : int32_t { Vertex = 1, Pixel = 2, Compute = 3 };

namespace BufferFlags {
inline constexpr int32_t kCpuStaging = 0x40;
}

namespace MeshVertexFlags {
inline constexpr int32_t kPosition3 = 0x01;
inline constexpr int32_t kPosition4 = 0x02;
inline constexpr int32_t kTransformedPosition4 = 0x04;
inline constexpr int32_t kNormal = 0x08;
inline constexpr int32_t kWideNormal = 0x10;
inline constexpr int32_t kColour = 0x20;
inline constexpr int32_t kTextureCoordinate = 0x80;
}  // namespace MeshVertexFlags

// What a resource is made from, one record for each kind.
namespace ResourceDescription {

struct Texture {
    uint32_t width = 0;
    uint32_t height = 0;
    TextureFormat format = TextureFormat::None;
    uint8_t flags = 0;
    IUnknown* nativeObject = nullptr;  // adopted by the first renderer, instead of making a texture
};

struct Shader {
    ShaderStage stage = ShaderStage::Vertex;
    std::span<const uint8_t> bytecode;  // must outlive the shader
};

struct Buffer {
    uint64_t byteSize = 0;
    int32_t flags = 0;
};

struct Mesh {
    int32_t vertexFlags = 0;
    uint32_t vertexCount = 0;
};

}  // namespace ResourceDescription
}  // namespace Pelora
