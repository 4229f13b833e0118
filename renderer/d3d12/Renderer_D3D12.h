#pragma once

#include "renderer/Renderer.h"
#include "renderer/Renderer_D3D_DXGI.h"
#include "renderer/d3d12/FrameContext.h"
#include "renderer/d3d12/Instances.h"

namespace Pelora {

// The back end over a Direct3D 12 device, with a command queue of its own. It has no meshes, mip
// chains or keyed mutexes.
//
// Work is recorded until Flush or EndFrame. Drawing belongs to the render thread; any thread may make
// and release resources and fill buffers meanwhile.
class Renderer_D3D12 final : public Renderer, Renderer_D3D_DXGI {
public:
    Renderer_D3D12() : Renderer(RendererKind::Direct3D12) {}
    ~Renderer_D3D12() override { Shutdown(); }

    // Device.cpp
    bool Initialise(const RendererConfig& config) override;
    bool Shutdown() override;
    IUnknown* GetNativeDevice() const override { return device_.Get(); }
    ComPtr<IDXGIAdapter> GetDeviceAdapter() const override;
    // Each operation takes the lock that it needs, so there is nothing for a caller to hold.
    bool Lock(GpuTexture*, uint32_t, LockHolder) override { return true; }
    bool BeginFrame() override;
    bool EndFrame(bool wait) override;
    void Flush() override;

    // Textures.cpp
    bool CreateTexture(GpuTexture& texture) override;
    bool CopyTexture(GpuTexture& destination, GpuTexture& source) override;
    bool UpdateTexture(GpuTexture& texture, const void* data, TextureFormat format, int32_t width,
                       int32_t rowCount, int32_t rowPitch) override;
    const void* MapTexture(GpuTexture& texture, int32_t& rowPitch, int32_t latency) override;
    bool UnmapTexture(GpuTexture& texture) override;

    // Buffers.cpp
    bool CreateBuffer(const ResourceDescription::Buffer& description, GpuBuffer& buffer) override;
    bool CopyBuffer(GpuBuffer& destination, GpuBuffer& source, uint32_t byteCount) override;
    bool UploadBuffer(GpuBuffer& buffer, const void* data, size_t byteCount) override;

    // Pipeline.cpp
    bool CreateShader(const ResourceDescription::Shader& description, GpuShader& shader) override;
    bool DestroyShader(GpuShader& shader) override;
    void ClearRenderTarget() override;
    // Draw and Dispatch bind the state themselves: between two calls another thread may submit the
    // list, and its bindings would go with it.
    void ApplyState() override {}
    void Draw(Topology topology, uint32_t vertexCount, uint32_t firstVertex) override;
    bool Dispatch(GpuShader& shader, uint32_t x, uint32_t y, uint32_t z) override;

    // The contexts keep what the GPU still needs alive, so native objects simply go with their instance.
    bool DestroyTexture(GpuTexture& texture) override { return texture.FindInstance(*this); }
    bool DestroyBuffer(GpuBuffer& buffer) override { return buffer.FindInstance(*this); }

private:
    using TextureInstance = Direct3D12::TextureInstance;
    using BufferInstance = Direct3D12::BufferInstance;
    using CommandList = ID3D12GraphicsCommandList;

    // Runs work, which answers bool and may throw, with the frame context to itself.
    template <class Work>
    bool WithFrame(Work&& work) {
        std::lock_guard hold(frameMutex_);
        return frame_ && GuardOr(false, work);
    }

    ComPtr<ID3D12Resource> ObtainNativeTexture(GpuTexture& texture);
    ComPtr<ID3D12Resource> OpenSharedTexture(const GpuResource::Holder& original);
    bool CreateTargetView(TextureInstance& instance);
    bool CopyIntoBuffer(BufferInstance& destination, ID3D12Resource* source, size_t byteCount);

    Direct3D12::PipelineDescription DescribePipeline(const PipelineState& state) const;
    CommandList* BindState(const PipelineState& state);
    void BindOutput(CommandList& list, const PipelineState& state);
    void ViewConstants(const GpuConstantBuffer& constants);
    void ViewForReading(const PipelineState& state, UINT slot);
    void ViewForWriting(const PipelineState& state, UINT slot);

    ComPtr<ID3D12Device> device_;
    ComPtr<ID3D12CommandQueue> queue_;

    // Guards the members below. No Direct3D 11 call is made, and no caller's lock taken, while it is held.
    std::mutex frameMutex_;
    Direct3D12::PipelineCache pipelines_;
    std::unique_ptr<Direct3D12::FrameContext> frame_;
};

}  // namespace Pelora
