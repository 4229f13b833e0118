#pragma once

#include "platform/Lock.h"
#include "renderer/ResourceDescription.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace Pelora {

class Renderer;

enum class GpuResourceKind : int32_t { Texture = 1, Mesh = 2, ConstantBuffer = 4, Shader = 5, Buffer = 6 };

// The native objects of one resource on one renderer; each back end derives its own. The renderer
// owns its instances, so they end with it and a record can never lead to a destroyed renderer.
struct GpuResourceInstance {
    virtual ~GpuResourceInstance() = default;

    virtual IUnknown* GetNativeObject() const { return nullptr; }
    // Direct3D 11 textures only.
    virtual IUnknown* GetShaderResourceView() const { return nullptr; }

    std::atomic<bool> isDirty = true;  // nothing has been uploaded or copied into it yet
};

// A GPU object described without a device. Each renderer that uses it makes an instance on first
// use. The record's lock guards only its list of instances and is the innermost lock of all; the
// owner of a record keeps it from being released while it is in use.
class GpuResource {
public:
    struct Holder {
        std::shared_ptr<Renderer> renderer;
        GpuResourceInstance* instance = nullptr;  // valid while renderer is held

        explicit operator bool() const { return instance != nullptr; }
    };

    GpuResource(const GpuResource&) = delete;
    GpuResource& operator=(const GpuResource&) = delete;
    virtual ~GpuResource() = default;

    GpuResourceKind Kind() const { return kind_; }

    // The renderer's instance: the given one, unless another thread added one first. May throw.
    GpuResourceInstance* AddInstance(Renderer& renderer, GpuResourceInstance& instance);
    GpuResourceInstance* FindInstance(const Renderer& renderer) const;
    // The oldest instance; empty when there is none.
    Holder FirstInstance() const;
    bool RemoveInstance(const Renderer& renderer);
    int32_t CountInstances() const;
    void MarkInstancesDirty();

    // Asks every renderer to release its instance. False when one of them deferred or refused.
    bool ReleaseInstances();

protected:
    explicit GpuResource(GpuResourceKind kind) : kind_(kind) {}

private:
    struct Link {
        std::weak_ptr<Renderer> renderer;
        const Renderer* identity;
        GpuResourceInstance* instance;
        uint32_t serial;

        bool IsAlive() const { return !renderer.expired(); }
    };

    // One step of a walk that other threads may change the list under; the serial starts at 0.
    Holder NextInstance(uint32_t& serial) const;

    const GpuResourceKind kind_;
    mutable CriticalSection lock_;
    std::vector<Link> links_;
    uint32_t lastSerial_ = 0;
};

// Owned through TexturePtr, because a renderer may defer its release.
struct GpuTexture final : GpuResource, ResourceDescription::Texture {
    explicit GpuTexture(const ResourceDescription::Texture& description = {})
        : GpuResource(GpuResourceKind::Texture), Texture(description) {}

    bool HasFlag(uint8_t flag) const { return (flags & flag) != 0; }
    // Takes the size and format of a native texture that was made elsewhere.
    void DescribeNative(uint32_t nativeWidth, uint32_t nativeHeight, DXGI_FORMAT nativeFormat);
};

struct GpuMesh final : GpuResource {
    GpuMesh() : GpuResource(GpuResourceKind::Mesh) {}
    ~GpuMesh() override { ReleaseInstances(); }

    // Packs the attributes that the description names and makes room for the vertices. May throw.
    void LayOut(const ResourceDescription::Mesh& newDescription);

    ResourceDescription::Mesh description;
    uint8_t stride = 0;
    uint8_t positionOffset = 0;
    uint8_t normalOffset = 0;
    uint8_t colourOffset = 0;
    uint8_t textureCoordinateOffset = 0;
    std::vector<std::byte> vertices;
};

struct GpuConstantBuffer final : GpuResource {
    GpuConstantBuffer() : GpuResource(GpuResourceKind::ConstantBuffer) {}
    ~GpuConstantBuffer() override { ReleaseInstances(); }

    // The block only ever grows. False when memory runs out.
    bool SetData(const void* bytes, size_t byteCount);

    int32_t useCount = 0;  // how many entries of shaders' lists name it
    std::vector<std::byte> data;
};

struct GpuShader final : GpuResource {
    GpuShader() : GpuResource(GpuResourceKind::Shader) {}
    ~GpuShader() override;

    // Borrows the buffer. False when memory runs out.
    bool AddConstantBuffer(GpuConstantBuffer& buffer);

    std::vector<GpuConstantBuffer*> constantBuffers;  // entry j is bound to register j
};

// A structured buffer of 4-byte elements.
struct GpuBuffer final : GpuResource, ResourceDescription::Buffer {
    GpuBuffer() : GpuResource(GpuResourceKind::Buffer) {}
    ~GpuBuffer() override { ReleaseInstances(); }
};

// On how many renderers the texture has a native object; 2 means both.
inline int32_t GetTextureInstanceCount(const GpuTexture& texture) {
    return texture.CountInstances();
}

}  // namespace Pelora
