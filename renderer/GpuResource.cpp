/*
 * Keeps, for each resource, a list of links that pair a renderer with its instance, and fills in
 * the device-independent data of textures, meshes, constant buffers and shaders. Links are
 * appended with rising serials, so a walk can drop the lock between steps and resume after the
 * last serial it saw. A link whose renderer has gone is passed over, and a later add or removal
 * erases it. Methods here call one another with lock_ held, so that lock must be recursive.
 */
#include "renderer/GpuResource.h"

#include "platform/Guard.h"
#include "renderer/Renderer.h"

#include <algorithm>
#include <utility>

namespace Pelora {

GpuResourceInstance* GpuResource::AddInstance(Renderer& renderer, GpuResourceInstance& instance) {
    std::lock_guard hold(lock_);
    if (GpuResourceInstance* existing = FindInstance(renderer)) return existing;
    std::erase_if(links_, [](const Link& link) { return !link.IsAlive(); });
    links_.push_back({renderer.weak_from_this(), &renderer, &instance, ++lastSerial_});
    return &instance;
}

GpuResourceInstance* GpuResource::FindInstance(const Renderer& renderer) const {
    std::lock_guard hold(lock_);
    for (const Link& link : links_) {
        if (link.identity == &renderer && link.IsAlive()) return link.instance;
    }
    return nullptr;
}

GpuResource::Holder GpuResource::FirstInstance() const {
    uint32_t serial = 0;
    return NextInstance(serial);
}

GpuResource::Holder GpuResource::NextInstance(uint32_t& serial) const {
    std::lock_guard hold(lock_);
    for (const Link& link : links_) {
        if (link.serial <= serial) continue;
        // The serial moves on even past a dead renderer. With links 2 and 5, a call with 2 returns
        // link 5 and leaves 5 in serial; the next call finds nothing.
        serial = link.serial;
        if (auto renderer = link.renderer.lock()) return {std::move(renderer), link.instance};
    }
    return {};
}

bool GpuResource::RemoveInstance(const Renderer& renderer) {
    std::lock_guard hold(lock_);
    const bool wasPresent = FindInstance(renderer) != nullptr;
    std::erase_if(links_, [&](const Link& link) { return link.identity == &renderer || !link.IsAlive(); });
    if (links_.empty()) links_ = std::vector<Link>();
    return wasPresent;
}

int32_t GpuResource::CountInstances() const {
    std::lock_guard hold(lock_);
    return static_cast<int32_t>(std::ranges::count_if(links_, &Link::IsAlive));
}

void GpuResource::MarkInstancesDirty() {
    for (uint32_t serial = 0; const Holder holder = NextInstance(serial);) holder.instance->isDirty = true;
}

// Renderers are called outside the lock. Each is asked once: one that deferred the release may
// already be carrying it out on the render thread.
bool GpuResource::ReleaseInstances() {
    bool areAllReleased = true;
    for (uint32_t serial = 0; const Holder holder = NextInstance(serial);) {
        // The &= does not short-circuit, so one false answer does not keep later renderers from
        // being asked.
        areAllReleased &= holder.renderer->ReleaseResource(*this);
    }
    return areAllReleased;
}

void GpuTexture::DescribeNative(uint32_t nativeWidth, uint32_t nativeHeight, DXGI_FORMAT nativeFormat) {
    static_cast<Texture&>(*this) = {nativeWidth, nativeHeight, FromDxgiFormat(ResolveTypeless(nativeFormat))};
}

void GpuMesh::LayOut(const ResourceDescription::Mesh& newDescription) {
    using namespace MeshVertexFlags;
    description = newDescription;
    stride = 0;
    const auto has = [&](int32_t flag) { return (description.vertexFlags & flag) != 0; };
    const auto append = [&](int byteCount) { return std::exchange(stride, stride + byteCount); };
    // An absent attribute adds 0 bytes and shares the next one's offset, so only the flags tell
    // whether it is there. With kPosition3, kNormal, kColour and kTextureCoordinate the offsets
    // are 0, 12, 28 and 32, and the stride is 40.
    positionOffset = append(has(kPosition3) ? 12 : has(kPosition4 | kTransformedPosition4) ? 16 : 0);
    normalOffset = append(has(kNormal) ? 16 : has(kWideNormal) ? 20 : 0);
    colourOffset = append(has(kColour) ? 4 : 0);
    textureCoordinateOffset = append(has(kTextureCoordinate) ? 8 : 0);
    vertices.resize(size_t{stride} * description.vertexCount);
}

bool GpuConstantBuffer::SetData(const void* bytes, size_t byteCount) {
    return GuardQuietly([&] {
        if (data.size() < byteCount) data.resize(byteCount);
        std::copy_n(static_cast<const std::byte*>(bytes), byteCount, data.begin());
    });
}

GpuShader::~GpuShader() {
    constantBuffers.clear();  // they may be gone already
    // Renderer::ReleaseShader lowers useCount through each listed pointer; the emptied list gives
    // it none to follow.
    ReleaseInstances();
}

bool GpuShader::AddConstantBuffer(GpuConstantBuffer& buffer) {
    return GuardQuietly([&] {
        // This may throw, so it comes first: the count rises only for an entry that is in the
        // list.
        constantBuffers.push_back(&buffer);
        ++buffer.useCount;
    });
}

}  // namespace Pelora
