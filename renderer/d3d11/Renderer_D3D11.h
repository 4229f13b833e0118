/*
 * Declares the Direct3D 11 implementation of Renderer, whose methods are spread over the source
 * files named in the class. Create methods attach a native instance to a Gpu object, and the other
 * methods look that instance up again for this renderer. ApplyState passes the current pipeline
 * state to the private Bind methods before a draw or dispatch. All of them share one device, one
 * immediate context and the three cached state objects.
 */
#pragma once

#include "renderer/Renderer.h"
#include "renderer/Renderer_D3D_DXGI.h"
#include "renderer/d3d11/Instances.h"

#include <d3d10.h>

namespace Pelora {

// The back end over a Direct3D 11 device and its immediate context.
class Renderer_D3D11 final : public Renderer, Renderer_D3D_DXGI {
public:
    Renderer_D3D11() : Renderer(RendererKind::Direct3D11) {}
    // Called here because a virtual call from the base destructor would no longer reach this
    // override, and because the members it works on still exist.
    ~Renderer_D3D11() override { Shutdown(); }

    // Device.cpp
    bool Initialise(const RendererConfig& config) override;
    bool Shutdown() override;
    IUnknown* GetNativeDevice() const override { return device_.Get(); }
    ComPtr<IDXGIAdapter> GetDeviceAdapter() const override;
    bool Lock(GpuTexture* texture, uint32_t key, LockHolder holder) override;
    void Unlock(GpuTexture* texture, uint32_t key, LockHolder holder) override;
    bool HasKeyedMutex(const GpuTexture& texture) const override;
    bool BeginFrame() override;
    bool EndFrame(bool wait) override;
    void Flush() override;

    // Textures.cpp
    bool CreateTexture(GpuTexture& texture) override;
    bool CopyTexture(GpuTexture& destination, GpuTexture& source) override;
    // Null data uploads nothing: the smaller mip levels are regenerated if there are any, and the
    // result is false.
    bool UpdateTexture(GpuTexture& texture, const void* data, TextureFormat format, int32_t width,
                       int32_t rowCount, int32_t rowPitch) override;
    // Null can simply mean that the pixels are not ready yet. Any other result stays mapped until
    // UnmapTexture is called.
    const void* MapTexture(GpuTexture& texture, int32_t& rowPitch, int32_t latency) override;
    bool UnmapTexture(GpuTexture& texture) override;
    // Calls do not add up: a second one replaces the references held by the first, and a single
    // ReleaseTextureViews drops them all.
    void AddRefTextureViews(GpuTexture& texture) override;
    void ReleaseTextureViews(GpuTexture& texture) override;

    // Buffers.cpp
    bool CreateMesh(const ResourceDescription::Mesh& description, GpuMesh& mesh) override;
    bool UploadMesh(GpuMesh& mesh) override;
    bool CreateBuffer(const ResourceDescription::Buffer& description, GpuBuffer& buffer) override;
    bool CopyBuffer(GpuBuffer& destination, GpuBuffer& source, uint32_t byteCount) override;
    bool UploadBuffer(GpuBuffer& buffer, const void* data, size_t byteCount) override;

    // Pipeline.cpp
    bool CreateShader(const ResourceDescription::Shader& description, GpuShader& shader) override;
    void ClearRenderTarget() override;
    void ApplyState() override;
    void Draw(Topology topology, uint32_t vertexCount, uint32_t firstVertex) override;
    bool Dispatch(GpuShader& shader, uint32_t x, uint32_t y, uint32_t z) override;

    // Direct3D 11 keeps what the GPU still uses alive, so native objects simply go with their instance.
    bool DestroyTexture(GpuTexture& texture) override { return texture.FindInstance(*this); }
    bool DestroyMesh(GpuMesh& mesh) override { return mesh.FindInstance(*this); }
    bool DestroyShader(GpuShader& shader) override { return shader.FindInstance(*this); }
    bool DestroyBuffer(GpuBuffer& buffer) override { return buffer.FindInstance(*this); }

private:
    using TextureInstance = Direct3D11::TextureInstance;

    // Remade only when its key changes, and bound once in a render event.
    template <class Object>
    struct CachedState {
        ComPtr<Object> object;
        uint32_t key = 0;
        // While this is set, Refresh asks for no binding, so it must not stay set once other code
        // has changed the context's state.
        bool isBound = false;
    };

    void CreateDevice(const RendererConfig& config);
    void SaveEngineTarget();
    void RestoreEngineTarget();

    ComPtr<ID3D11Texture2D> ObtainNativeTexture(GpuTexture& texture);
    ComPtr<ID3D11Texture2D> OpenSharedTexture(IUnknown* original);
    D3D11_TEXTURE2D_DESC DescribeTexture(const GpuTexture& texture) const;
    bool CreateViews(TextureInstance& instance);
    // cpuAccess becomes the copy's CPUAccessFlags: read for bringing pixels back, write for
    // uploads.
    bool CreateStagingCopy(const TextureInstance& instance, UINT cpuAccess, ComPtr<ID3D11Texture2D>& copy);
    bool UploadThroughCopy(GpuTexture& texture, const void* data, int32_t rowCount, int32_t rowPitch);
    // For a destination with dynamic usage, where CopyTexture cannot use CopyResource.
    bool CopyThroughMemory(TextureInstance& to, const TextureInstance& from, const GpuTexture& destination);

    bool WriteBuffer(ID3D11Buffer* buffer, D3D11_MAP mapping, const void* data, size_t byteCount);
    void CopyBufferStart(ID3D11Buffer* destination, ID3D11Buffer* source, size_t byteCount);
    ID3D11Buffer* RefreshConstantBuffer(GpuConstantBuffer& constants);
    void BindMesh(const PipelineState& state);

    void BindOutput(const PipelineState& state);
    void BindBlendState(const RenderStates& states);
    void BindRasterizerState(const RenderStates& states);
    void BindSampler();
    void BindShader(ShaderStage stage, GpuShader* shader);
    void BindResources(const PipelineState& state, UINT slot);

    ComPtr<ID3D11Device> device_;
    // Creating and opening shared textures must both go by this pointer: with it, DescribeTexture
    // asks for NT handle sharing and OpenSharedTexture opens through such a handle; without it,
    // both use the older kind.
    ComPtr<ID3D11Device1> device1_;  // shares through NT handles; null on Windows 7
    ComPtr<ID3D11DeviceContext> context_;
    ComPtr<ID3D10Multithread> protection_;  // null unless it is active
    bool isDeviceAdopted_ = false;
    CachedState<ID3D11BlendState> blendState_;
    CachedState<ID3D11RasterizerState> rasterizerState_;
    CachedState<ID3D11SamplerState> sampler_;
};

}  // namespace Pelora
