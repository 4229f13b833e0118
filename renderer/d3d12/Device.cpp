#include "renderer/d3d12/Renderer_D3D12.h"

#include <dxgi1_4.h>

namespace Pelora {

bool Renderer_D3D12::Initialise(const RendererConfig& config) {
    if (device_) return false;
    if (config.device) {
        device_ = QueryAs<ID3D12Device>(config.device);
    } else {
        D3D12CreateDevice(config.adapter, D3D_FEATURE_LEVEL_12_0, IID_PPV_ARGS(device_.GetAddressOf()));
    }
    const D3D12_COMMAND_QUEUE_DESC queue = {D3D12_COMMAND_LIST_TYPE_DIRECT,
                                            D3D12_COMMAND_QUEUE_PRIORITY_NORMAL};
    if (!device_ || FAILED(device_->CreateCommandQueue(&queue, IID_PPV_ARGS(queue_.GetAddressOf()))))
        return false;

    auto frame = MakeUnique<Direct3D12::FrameContext>();
    if (!frame || !frame->Create(device_.Get(), queue_.Get())) return false;
    frame_ = std::move(frame);
    SetTraits({.multithreadProtected = true,
               .featureLevel10 = true,
               .largestTexture = D3D12_REQ_TEXTURE2D_U_OR_V_DIMENSION});
    return true;
}

bool Renderer_D3D12::Shutdown() {
    std::lock_guard hold(frameMutex_);
    // Even an empty list runs behind the uploads of buffers.
    if (frame_ && frame_->Open()) frame_->Finish();
    frame_.reset();
    pipelines_ = {};
    queue_.Reset();
    device_.Reset();
    return true;
}

ComPtr<IDXGIAdapter> Renderer_D3D12::GetDeviceAdapter() const {
    ComPtr<IDXGIFactory1> factory;
    ComPtr<IDXGIAdapter1> adapter;
    CreateDXGIFactory2(0, IID_PPV_ARGS(factory.GetAddressOf()));
    if (const auto finder = QueryAs<IDXGIFactory4>(factory))
        finder->EnumAdapterByLuid(device_->GetAdapterLuid(), IID_PPV_ARGS(adapter.GetAddressOf()));
    return adapter;
}

// The list is opened by the first command, so that an idle render event costs nothing.
bool Renderer_D3D12::BeginFrame() {
    return WithFrame([&] {
        frame_->Wait();
        return true;
    });
}

// Waits whether asked to or not. What was recorded fills textures that the engine samples next, on a
// queue that nothing else would hold back until ours is done.
bool Renderer_D3D12::EndFrame(bool) {
    Flush();
    return true;
}

void Renderer_D3D12::Flush() {
    WithFrame([&] { return frame_->Finish(); });
}

}  // namespace Pelora
