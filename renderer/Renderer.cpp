/*
 * Carries the renderer logic that does not depend on a back end: it records the bindings for the
 * next draw, orders the virtual calls around each operation, and owns the instances that resources
 * only link to. A draw uploads the bound mesh, has the back end apply the state and then draws. A
 * release first unbinds the resource, then destroys the native side, then drops the instance;
 * textures released inside a render event wait in a queue for the next one. The mutex is not
 * recursive, so it is let go before any call that may take it again.
 */
#include "renderer/Renderer.h"

#include <utility>

namespace Pelora {

// Each thread's own address, while it runs: that of its environment block. A thread-local variable
// would not do, as the runtime allocates it at the thread's first use and ends the process when that
// allocation fails.
LockHolder GetThreadHolder() {
    return NtCurrentTeb();
}

TexturePtr Renderer::AllocateTexture(uint32_t width, uint32_t height, TextureFormat format,
                                     TextureOptions options) {
    using namespace TextureFlags;
    const uint8_t flags = (options.cpuWritable ? kCpuWritable : 0) |
                          (options.renderTarget ? kRenderTarget : 0) | (options.shared ? kShared : 0) |
                          (options.mips ? kMipChain : 0) | (options.srgb && linearColour_ ? kSrgb : 0) |
                          (options.unorderedAccess ? kUnorderedAccess : 0) |
                          (options.noKeyedMutex ? kNoKeyedMutex : 0);
    // Tested before the registry is asked, so a size that is too large leaves no record behind.
    if (!CanHoldTexture(width, height)) return nullptr;
    TexturePtr texture;
    if (!GetResourceRegistry().CreateTexture({width, height, format, flags}, texture)) return nullptr;
    if (options.shared && !CreateTexture(*texture)) return nullptr;
    return texture;
}

bool Renderer::UpdateTextureData(GpuTexture& texture, const void* data, TextureFormat format, int32_t width,
                                 int32_t rowCount, int32_t rowPitch) {
    return CreateTexture(texture) && UpdateTexture(texture, data, format, width, rowCount, rowPitch);
}

void Renderer::RegenerateMips(GpuTexture& texture) {
    // Null data is the back end's signal to rebuild the chain. It answers false even then, so the
    // result is dropped.
    if (texture.HasFlag(TextureFlags::kMipChain))
        UpdateTextureData(texture, nullptr, texture.format, 0, 0, 0);
}

bool Renderer::CopyTextureResource(GpuTexture& destination, GpuTexture& source) {
    return CreateTexture(destination) && CreateTexture(source) && CopyTexture(destination, source);
}

bool Renderer::LoadShader(const ResourceDescription::Shader& description, GpuShader& shader) {
    return CreateShader(description, shader);
}

bool Renderer::AllocateBuffer(const ResourceDescription::Buffer& description, GpuBuffer& buffer) {
    if (!CreateBuffer(description, buffer)) return false;
    // Copied only after success: a failed call leaves the buffer's earlier description in place,
    // and CreateBuffer has to read the one it is passed.
    static_cast<ResourceDescription::Buffer&>(buffer) = description;
    return true;
}

bool Renderer::UpdateBuffer(GpuBuffer& buffer, const void* data, size_t byteCount) {
    return UploadBuffer(buffer, data, byteCount);
}

bool Renderer::AllocateMesh(const ResourceDescription::Mesh& description, GpuMesh& mesh) {
    if (!mesh.vertices.empty()) return false;
    if (GuardQuietly([&] { mesh.LayOut(description); }) && CreateMesh(description, mesh)) return true;
    // Leftover vertices would make the test at the top refuse a second attempt.
    mesh.vertices.clear();
    return false;
}

void Renderer::SetRenderTarget(GpuTexture* texture) {
    // Creation may end in AddInstance, which takes mutex_, so it has to be over before the lock
    // below. Null skips it and simply unbinds.
    if (texture && !CreateTexture(*texture)) return;
    std::lock_guard hold(mutex_);
    state_.renderTarget = texture;
}

void Renderer::SetTexture(GpuTexture* texture, uint32_t slot, ResourceUsage usage) {
    if (slot >= PipelineState::kSlotCount) return;
    // The result is not looked at: unlike a render target, a texture is bound even when it could
    // not be made here.
    if (texture) CreateTexture(*texture);
    std::lock_guard hold(mutex_);
    state_.textures[slot] = {texture, usage};
}

void Renderer::SetComputeResource(GpuResource* resource, uint32_t slot, ResourceUsage usage) {
    std::lock_guard hold(mutex_);
    if (slot < PipelineState::kSlotCount) state_.computeResources[slot] = {resource, usage};
}

void Renderer::SetShader(ShaderStage stage, GpuShader* shader) {
    std::lock_guard hold(mutex_);
    state_.shaders[static_cast<size_t>(stage) - 1] = shader;
}

void Renderer::SetBlendState(RenderState state, int32_t value) {
    std::lock_guard hold(mutex_);
    state_.renderStates.values[static_cast<size_t>(state)] = value;
}

void Renderer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    std::lock_guard hold(mutex_);
    // The depth range is not given, so it goes back to 0 to 1.
    state_.viewport = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                       static_cast<float>(height)};
}

void Renderer::SetMesh(GpuMesh* mesh) {
    std::lock_guard hold(mutex_);
    state_.mesh = mesh;
}

void Renderer::ClearBindings() {
    // Goes through the virtual method so that a back end's override sees the change, and before
    // the lock, which that method takes itself.
    SetRenderTarget(nullptr);
    std::lock_guard hold(mutex_);
    // Whatever is not named here returns to its default. The new value is built in full before the
    // assignment, so reading state_ on the right is sound.
    state_ = {.renderStates = state_.renderStates, .viewport = state_.viewport};
}

PipelineState Renderer::CurrentState() const {
    std::lock_guard hold(mutex_);
    return state_;
}

void Renderer::DrawMesh(Topology topology, uint32_t vertexCount, uint32_t firstVertex) {
    // CurrentState hands out a copy, so the upload runs without the lock. A draw with no mesh
    // bound skips it.
    if (GpuMesh* mesh = CurrentState().mesh) UploadMesh(*mesh);
    ApplyState();
    Draw(topology, vertexCount, firstVertex);
}

bool Renderer::RunCompute(GpuShader& shader, uint32_t x, uint32_t y, uint32_t z) {
    SetShader(ShaderStage::Compute, &shader);
    if (GpuMesh* mesh = CurrentState().mesh) UploadMesh(*mesh);
    ApplyState();
    const bool isDispatched = Dispatch(shader, x, y, z);
    // PipelineState::IsCompute looks only at this slot, so it is emptied even after a failed
    // dispatch; otherwise the next draw would count as compute. A compute shader bound before the
    // call is not put back.
    SetShader(ShaderStage::Compute, nullptr);
    return isDispatched;
}

bool Renderer::BeginRenderEvent() {
    // Runs before the flag is set; with the flag on, DeferRelease would queue every one of these
    // textures again.
    ProcessDeferredReleases();
    if (!BeginFrame()) return false;
    std::lock_guard hold(mutex_);
    isInsideRenderEvent_ = true;
    return true;
}

bool Renderer::EndRenderEvent(bool wait) {
    // When EndFrame fails the event stays open, and textures released meanwhile are still
    // deferred.
    if (!EndFrame(wait)) return false;
    std::lock_guard hold(mutex_);
    isInsideRenderEvent_ = false;
    return true;
}

bool Renderer::ReleaseTexture(GpuTexture& texture) {
    Unbind(texture);
    // Only an instance keeps a deferred record from being freed.
    if (!texture.FindInstance(*this)) return false;
    // True only when the texture is gone from this renderer. A deferral or a refusal by
    // DestroyTexture stops the chain and leaves the instance linked.
    return !DeferRelease(texture) && DestroyTexture(texture) && RemoveInstance(texture);
}

bool Renderer::ReleaseMesh(GpuMesh& mesh) {
    Unbind(mesh);
    if (!DestroyMesh(mesh)) return false;
    // A fresh vector gives the memory back, which clear would not, and lets AllocateMesh accept
    // the mesh again.
    mesh.vertices = std::vector<std::byte>();
    mesh.stride = 0;
    return RemoveInstance(mesh);
}

bool Renderer::ReleaseShader(GpuShader& shader) {
    Unbind(shader);
    if (!DestroyShader(shader)) return false;
    // Taking the list empties it, so a second renderer releasing the same shader does not lower
    // the counts again. A buffer listed by two shaders has useCount 2: the first release leaves 1
    // and keeps its instance, the second reaches 0 and removes it.
    for (GpuConstantBuffer* buffer : std::exchange(shader.constantBuffers, {})) {
        if (--buffer->useCount == 0) RemoveInstance(*buffer);
    }
    return RemoveInstance(shader);
}

bool Renderer::ReleaseBuffer(GpuBuffer& buffer) {
    Unbind(buffer);
    return DestroyBuffer(buffer) && RemoveInstance(buffer);
}

bool Renderer::ReleaseResource(GpuResource& resource) {
    switch (resource.Kind()) {
    case GpuResourceKind::Texture: return ReleaseTexture(static_cast<GpuTexture&>(resource));
    case GpuResourceKind::Mesh: return ReleaseMesh(static_cast<GpuMesh&>(resource));
    case GpuResourceKind::Shader: return ReleaseShader(static_cast<GpuShader&>(resource));
    case GpuResourceKind::Buffer: return ReleaseBuffer(static_cast<GpuBuffer&>(resource));
    case GpuResourceKind::ConstantBuffer: return RemoveInstance(resource);
    }
    return false;
}

bool Renderer::ProcessDeferredReleases() {
    std::vector<GpuTexture*> textures;
    {
        std::lock_guard hold(mutex_);
        // The queue must be empty before the releases start, since DeferRelease answers true for a
        // texture that it still finds there. The lock must be free too, because Unbind takes it.
        textures.swap(deferredReleases_);
    }
    for (GpuTexture* texture : textures) ReleaseResource(*texture);
    return true;
}

GpuResourceInstance* Renderer::AddInstance(GpuResource& resource,
                                           std::unique_ptr<GpuResourceInstance> instance) {
    GpuResourceInstance* const offered = instance.get();
    if (!offered) return nullptr;
    GpuResourceInstance* const listed = GuardOr(nullptr, [&] {
        {
            std::lock_guard hold(mutex_);
            instances_.push_back(std::move(instance));
        }
        return resource.AddInstance(*this, *offered);
    });
    // The offered instance lost a race or could not be listed. The returned pointer is a
    // temporary, so the instance is destroyed right here, outside the lock.
    if (listed != offered) TakeInstance(offered);
    return listed;
}

bool Renderer::RemoveInstance(GpuResource& resource) {
    // Held until the method returns, so the link is gone before the instance is destroyed. With no
    // instance here, null matches nothing and the answer is false.
    const auto instance = TakeInstance(resource.FindInstance(*this));
    return resource.RemoveInstance(*this);
}

void Renderer::Unbind(const GpuResource& resource) {
    const auto unbind = [&](auto*& bound) {
        // A resource can sit in several slots at once, so each one is compared. The slot's usage
        // stays as it was.
        if (bound == &resource) bound = nullptr;
    };
    std::lock_guard hold(mutex_);
    unbind(state_.renderTarget);
    unbind(state_.mesh);
    for (auto& slot : state_.textures) unbind(slot.resource);
    for (auto& slot : state_.computeResources) unbind(slot.resource);
    for (GpuShader*& shader : state_.shaders) unbind(shader);
}

bool Renderer::DeferRelease(GpuTexture& texture) {
    std::lock_guard hold(mutex_);
    if (std::ranges::find(deferredReleases_, &texture) != deferredReleases_.end()) return true;
    // If the queue cannot grow, the answer is false and ReleaseTexture goes on to release at once.
    return isInsideRenderEvent_ && GuardQuietly([&] { deferredReleases_.push_back(&texture); });
}

// The caller destroys the instance, outside the lock.
std::unique_ptr<GpuResourceInstance> Renderer::TakeInstance(const GpuResourceInstance* instance) {
    std::lock_guard hold(mutex_);
    const auto found = std::ranges::find(instances_, instance, &std::unique_ptr<GpuResourceInstance>::get);
    if (found == instances_.end()) return nullptr;
    // Moved out first, because erasing a slot that still owned the instance would destroy it under
    // the lock.
    auto taken = std::move(*found);
    instances_.erase(found);
    return taken;
}

IUnknown* GetNativeResource(GpuTexture& texture, Renderer* renderer) {
    if (renderer)
        return renderer->EnsureTexture(texture) ? texture.FindInstance(*renderer)->GetNativeObject()
                                                : nullptr;
    // The holder keeps that renderer alive only until this function returns.
    const GpuResource::Holder first = texture.FirstInstance();
    return first ? first.instance->GetNativeObject() : nullptr;
}

}  // namespace Pelora
