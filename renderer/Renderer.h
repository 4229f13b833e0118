#pragma once

#include "platform/Com.h"
#include "renderer/PipelineState.h"
#include "renderer/RendererConfig.h"
#include "renderer/ResourceRegistry.h"

#include <dxgi.h>

namespace Pelora {

struct TextureOptions {
    bool cpuWritable = false;
    bool renderTarget = false;
    bool shared = false;
    bool mips = false;
    bool srgb = false;  // honoured only on a renderer that works in linear colour
    bool unorderedAccess = false;
    bool noKeyedMutex = false;  // for a shared texture that is handed over by a flush alone
};

// Who holds a texture's keyed mutex: the calling thread, unless a caller whose hold outlives the call,
// and may end on another thread, names itself.
using LockHolder = const void*;
LockHolder GetThreadHolder();

// The one way to a GPU. No operation throws: a failure is false or null.
//
// Made by CreateRenderer and held by std::shared_ptr. Whoever remembers a renderer beyond one call
// keeps weak_from_this() and locks it for each use, because the engine may shut its device down with
// players open.
//
// Resources may be made and released on any thread. Callers that draw on one device from several
// threads hold a RendererLock around each whole sequence.
class Renderer : public std::enable_shared_from_this<Renderer> {
public:
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // A back end's destructor calls its Shutdown; the remaining instances go afterwards.
    virtual ~Renderer() = default;

    // What a back end implements.

    // Keeps the old target when the new one cannot be made.
    virtual void SetRenderTarget(GpuTexture* texture);
    virtual bool Shutdown() { return false; }
    virtual bool Initialise(const RendererConfig&) { return false; }
    // A texture's keyed mutex, or for null the device's multithread protection. Waits without limit,
    // also while another holder has the texture on this renderer; the holder itself may lock again.
    // False when the texture has no keyed mutex here, or when it cannot be acquired.
    virtual bool Lock(GpuTexture*, uint32_t /*key*/, LockHolder) { return false; }
    // Releases only what the holder holds.
    virtual void Unlock(GpuTexture*, uint32_t /*key*/, LockHolder) {}
    // Whether the texture exists here with a keyed mutex, which must then be held to touch it.
    virtual bool HasKeyedMutex(const GpuTexture&) const { return false; }
    virtual bool BeginFrame() { return false; }
    virtual bool EndFrame(bool /*wait*/) { return false; }
    virtual void Flush() {}
    virtual void ClearRenderTarget() {}
    // True at once when the texture exists here; opens it when it is shared and exists elsewhere.
    virtual bool CreateTexture(GpuTexture&) { return false; }
    virtual bool CopyTexture(GpuTexture& /*destination*/, GpuTexture& /*source*/) { return false; }
    // Null data regenerates the mip chain instead, and answers false.
    virtual bool UpdateTexture(GpuTexture&, const void* /*data*/, TextureFormat, int32_t /*width*/,
                               int32_t /*rowCount*/, int32_t /*rowPitch*/) {
        return false;
    }
    // The Destroy operations run just before the instance is dropped; false keeps it.
    virtual bool DestroyTexture(GpuTexture&) { return false; }
    virtual bool CreateMesh(const ResourceDescription::Mesh&, GpuMesh&) { return false; }
    virtual bool UploadMesh(GpuMesh&) { return false; }
    virtual bool DestroyMesh(GpuMesh&) { return false; }
    virtual bool CreateShader(const ResourceDescription::Shader&, GpuShader&) { return false; }
    virtual bool DestroyShader(GpuShader&) { return false; }
    virtual void ApplyState() {}
    virtual void Draw(Topology, uint32_t /*vertexCount*/, uint32_t /*firstVertex*/) {}
    // Reads back through latency + 1 copies; null while they fill or the oldest is not ready.
    virtual const void* MapTexture(GpuTexture&, int32_t& /*rowPitch*/, int32_t /*latency*/) {
        return nullptr;
    }
    virtual bool UnmapTexture(GpuTexture&) { return false; }
    virtual bool CreateBuffer(const ResourceDescription::Buffer&, GpuBuffer&) { return false; }
    virtual bool CopyBuffer(GpuBuffer& /*destination*/, GpuBuffer& /*source*/, uint32_t /*byteCount*/) {
        return false;
    }
    virtual bool UploadBuffer(GpuBuffer&, const void* /*data*/, size_t /*byteCount*/) { return false; }
    virtual bool DestroyBuffer(GpuBuffer&) { return false; }
    virtual bool Dispatch(GpuShader&, uint32_t /*x*/, uint32_t /*y*/, uint32_t /*z*/) { return false; }

    virtual IUnknown* GetNativeDevice() const = 0;
    virtual ComPtr<IDXGIAdapter> GetDeviceAdapter() const = 0;

    // What the device can do.

    RendererKind Kind() const { return kind_; }
    bool IsMultithreadProtected() const { return traits_.multithreadProtected; }
    bool UsesKeyedMutexes() const { return traits_.keyedMutexes; }
    bool HasFeatureLevel10() const { return traits_.featureLevel10; }
    // Wider or taller than the device's largest texture, nothing can be made.
    bool CanHoldTexture(int64_t width, int64_t height) const {
        return width <= int64_t{traits_.largestTexture} && height <= int64_t{traits_.largestTexture};
    }
    bool UsesLinearColour() const { return linearColour_; }
    void SetLinearColour(bool linearColour) { linearColour_ = linearColour; }

    // Making and filling resources.

    // A shared texture is made here at once, any other on first use. Null for a size that the device
    // cannot hold, which it is never asked for.
    TexturePtr AllocateTexture(uint32_t width, uint32_t height, TextureFormat format, TextureOptions options);
    bool EnsureTexture(GpuTexture& texture) { return CreateTexture(texture); }
    bool UpdateTextureData(GpuTexture& texture, const void* data, TextureFormat format, int32_t width,
                           int32_t rowCount, int32_t rowPitch);
    // Does nothing for a texture without a mip chain.
    void RegenerateMips(GpuTexture& texture);
    bool CopyTextureResource(GpuTexture& destination, GpuTexture& source);
    bool LoadShader(const ResourceDescription::Shader& description, GpuShader& shader);
    bool AllocateBuffer(const ResourceDescription::Buffer& description, GpuBuffer& buffer);
    bool UpdateBuffer(GpuBuffer& buffer, const void* data, size_t byteCount);
    // False when the mesh has vertex data already.
    bool AllocateMesh(const ResourceDescription::Mesh& description, GpuMesh& mesh);

    // Direct3D 11 only: one reference on the native texture and on each of its views, which keeps a
    // frame alive while the engine holds it.
    virtual void AddRefTextureViews(GpuTexture&) {}
    virtual void ReleaseTextureViews(GpuTexture&) {}

    // Drawing. The state stays between draws, so each caller clears the bindings that it set.

    void SetTexture(GpuTexture* texture, uint32_t slot, ResourceUsage usage);
    void SetComputeResource(GpuResource* resource, uint32_t slot, ResourceUsage usage);
    void SetShader(ShaderStage stage, GpuShader* shader);
    void SetBlendState(RenderState state, int32_t value);
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetMesh(GpuMesh* mesh);
    // Lets go of the render target, textures, compute resources, shaders and mesh.
    void ClearBindings();
    PipelineState CurrentState() const;
    void DrawMesh(Topology topology, uint32_t vertexCount, uint32_t firstVertex);
    bool RunCompute(GpuShader& shader, uint32_t x, uint32_t y, uint32_t z);

    bool LockTexture(GpuTexture* texture, uint32_t key, LockHolder holder = GetThreadHolder()) {
        return Lock(texture, key, holder);
    }
    void UnlockTexture(GpuTexture* texture, uint32_t key, LockHolder holder = GetThreadHolder()) {
        Unlock(texture, key, holder);
    }

    // Render events and releases. A texture released inside a render event, from whichever thread,
    // answers false and goes at the start of the next one.

    bool BeginRenderEvent();
    bool EndRenderEvent(bool wait);
    bool ReleaseTexture(GpuTexture& texture);
    bool ReleaseMesh(GpuMesh& mesh);
    // Empties the shader's list of constant buffers, for every renderer.
    bool ReleaseShader(GpuShader& shader);
    bool ReleaseBuffer(GpuBuffer& buffer);
    bool ReleaseResource(GpuResource& resource);
    bool ProcessDeferredReleases();

    // Stands for the engine's render target between BeginFrame and EndFrame, on Direct3D 11.
    GpuTexture& BackBuffer() { return backBuffer_; }

protected:
    struct Traits {
        bool multithreadProtected = false;
        bool keyedMutexes = false;
        bool featureLevel10 = false;
        uint32_t largestTexture = 0;  // in texels, either way
    };

    explicit Renderer(RendererKind kind) : kind_(kind) {}

    void SetTraits(Traits traits) { traits_ = traits; }

    // Publishes a finished instance. Returns the one that the resource has here afterwards, which is
    // another when two threads raced, and null when memory ran out.
    GpuResourceInstance* AddInstance(GpuResource& resource, std::unique_ptr<GpuResourceInstance> instance);
    bool RemoveInstance(GpuResource& resource);

    template <class Instance>
    Instance* Find(const GpuResource* resource) const {
        return resource ? static_cast<Instance*>(resource->FindInstance(*this)) : nullptr;
    }

    template <class Instance>
    Instance* FindOrAdd(GpuResource& resource) {
        Instance* found = Find<Instance>(&resource);
        return found ? found : static_cast<Instance*>(AddInstance(resource, MakeUnique<Instance>()));
    }

private:
    void Unbind(const GpuResource& resource);
    bool DeferRelease(GpuTexture& texture);
    std::unique_ptr<GpuResourceInstance> TakeInstance(const GpuResourceInstance* instance);

    const RendererKind kind_;
    Traits traits_;
    std::atomic<bool> linearColour_ = false;
    GpuTexture backBuffer_;

    // Guards the members below. Nothing is called while it is held.
    mutable std::mutex mutex_;
    PipelineState state_;
    bool isInsideRenderEvent_ = false;
    std::vector<GpuTexture*> deferredReleases_;
    std::vector<std::unique_ptr<GpuResourceInstance>> instances_;
};

// Holds a device's multithread protection or, given a texture, its keyed mutex: whichever of them
// the renderer has. A null renderer locks nothing.
class RendererLock {
public:
    explicit RendererLock(Renderer* renderer, GpuTexture* texture = nullptr)
        : renderer_(renderer), texture_(texture), isHeld_(renderer && renderer->LockTexture(texture, 0)) {}
    ~RendererLock() {
        if (isHeld_) renderer_->UnlockTexture(texture_, 0);
    }
    RendererLock(const RendererLock&) = delete;
    RendererLock& operator=(const RendererLock&) = delete;

    // Whether it holds anything.
    explicit operator bool() const { return isHeld_; }
    // Whether its texture may be touched on the renderer: the keyed mutex is held, or there is none.
    bool IsGuarding() const {
        return isHeld_ || (renderer_ && texture_ && !renderer_->HasKeyedMutex(*texture_));
    }

private:
    Renderer* const renderer_;
    GpuTexture* const texture_;
    const bool isHeld_;
};

// The texture's native object on that renderer, made there when missing; for a null renderer, the
// oldest one that exists. Borrowed.
IUnknown* GetNativeResource(GpuTexture& texture, Renderer* renderer);

}  // namespace Pelora
