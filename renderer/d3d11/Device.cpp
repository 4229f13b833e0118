/*
 * Obtains the Direct3D 11 device, adopted or made here, and looks after its context, locks and
 * frames. Initialise must succeed before the frame methods run, as they use device_ and context_
 * unchecked. On an adopted device BeginFrame stores the engine's render target in the back
 * buffer's record and EndFrame puts it back, so the two belong in pairs around the drawing. Lock
 * and Unlock guard one texture through its keyed mutex or, given no texture, the whole device
 * context.
 */
#include "renderer/d3d11/Renderer_D3D11.h"

namespace Pelora {
namespace {

// Must run from highest to lowest: Direct3D takes the first level it can provide, and
// CountAcceptedLevels cuts the unwanted ones off the end.
constexpr D3D_FEATURE_LEVEL kFeatureLevels[] = {
    D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
    D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};

UINT CountAcceptedLevels(float minimum) {
    return std::ranges::count_if(kFeatureLevels, [&](D3D_FEATURE_LEVEL level) {
        // The major version sits in bits 12 to 15 and the minor in bits 8 to 11: level 10_1 is
        // 0xA100, so 10 x 10 + 1 = 101, or 10.1. A minimum of 10.1 accepts the first three levels.
        const int tenths = (level >> 12) * 10 + (level >> 8 & 15);
        return static_cast<float>(tenths) / 10 >= minimum;
    });
}

ComPtr<ID3D10Multithread> ActivateProtection(ID3D11Device* device, bool isWanted) {
    if (device->GetCreationFlags() & D3D11_CREATE_DEVICE_SINGLETHREADED) return nullptr;
    const auto protection = QueryAs<ID3D10Multithread>(device);
    if (protection && isWanted) protection->SetMultithreadProtected(TRUE);
    // Reports what is in force rather than what was asked, so protection that the engine has
    // switched on counts as well. Lock and Unlock take a null here to mean no protection.
    return protection && protection->GetMultithreadProtected() ? protection : nullptr;
}

uint32_t FindLargestTexture(D3D_FEATURE_LEVEL level) {
    if (level >= D3D_FEATURE_LEVEL_11_0) return D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    if (level >= D3D_FEATURE_LEVEL_10_0) return D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    return level >= D3D_FEATURE_LEVEL_9_3 ? 4096 : 2048;
}

}  // namespace

bool Renderer_D3D11::Initialise(const RendererConfig& config) {
    if (device_) return false;
    isDeviceAdopted_ = config.device != nullptr;
    if (isDeviceAdopted_) {
        // An object that is no Direct3D 11 device gives null and Initialise fails; it does not
        // fall back on a device of its own.
        device_ = QueryAs<ID3D11Device>(config.device);
    } else {
        CreateDevice(config);
    }
    if (!device_) return false;

    device_->GetImmediateContext(&context_);
    device1_ = QueryAs<ID3D11Device1>(device_);
    if (const auto dxgiDevice = QueryAs<IDXGIDevice1>(device_);
        dxgiDevice && config.maximumFrameLatency != 0) {
        dxgiDevice->SetMaximumFrameLatency(config.maximumFrameLatency);
    }
    protection_ = ActivateProtection(device_.Get(), config.multithreadProtection);
    SetTraits({.multithreadProtected = protection_.Get() != nullptr,
               .keyedMutexes = config.keyedMutexes,
               .featureLevel10 = device_->GetFeatureLevel() >= D3D_FEATURE_LEVEL_10_0,
               .largestTexture = FindLargestTexture(device_->GetFeatureLevel())});
    return true;
}

void Renderer_D3D11::CreateDevice(const RendererConfig& config) {
    const UINT levelCount = CountAcceptedLevels(config.minimumFeatureLevel);
    // No level reaches the minimum, so device_ stays null, which Initialise reports as failure.
    if (levelCount == 0) return;

    bool isBasicRenderDriver = false;
    const ComPtr<IDXGIAdapter> adapter = GetAdapter(config, isBasicRenderDriver);
    UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    // Direct3D fails the whole creation when the driver lacks video support, so the flag is not
    // asked of the basic render driver.
    if (config.videoSupport && !isBasicRenderDriver) flags |= D3D11_CREATE_DEVICE_VIDEO_SUPPORT;

    const auto create = [&](D3D_DRIVER_TYPE driver) {
        return SUCCEEDED(D3D11CreateDevice(adapter.Get(), driver, nullptr, flags, kFeatureLevels, levelCount,
                                           D3D11_SDK_VERSION, &device_, nullptr, nullptr));
    };
    if (adapter) {
        // Direct3D demands the unknown driver type with an explicit adapter. A failure here is
        // final: only the default adapter falls back to the WARP software device.
        create(D3D_DRIVER_TYPE_UNKNOWN);
    } else if (!create(D3D_DRIVER_TYPE_HARDWARE)) {
        create(D3D_DRIVER_TYPE_WARP);
    }
}

bool Renderer_D3D11::Shutdown() {
    sampler_ = {};
    rasterizerState_ = {};
    blendState_ = {};
    protection_.Reset();
    context_.Reset();
    device1_.Reset();
    // With device_ empty, Initialise can run again.
    device_.Reset();
    return true;
}

ComPtr<IDXGIAdapter> Renderer_D3D11::GetDeviceAdapter() const {
    ComPtr<IDXGIAdapter> adapter;
    if (const auto dxgiDevice = QueryAs<IDXGIDevice>(device_)) dxgiDevice->GetAdapter(&adapter);
    return adapter;
}

bool Renderer_D3D11::Lock(GpuTexture* texture, uint32_t key, LockHolder holder) {
    if (texture) {
        auto* instance = Find<TextureInstance>(texture);
        return instance && instance->keyedMutex.Acquire(holder, key);
    }
    // Enter and Leave must balance. Without protection nothing is entered, and the false result
    // tells the caller so.
    if (protection_) protection_->Enter();
    return IsMultithreadProtected();
}

void Renderer_D3D11::Unlock(GpuTexture* texture, uint32_t key, LockHolder holder) {
    if (auto* instance = Find<TextureInstance>(texture)) instance->keyedMutex.Release(holder, key);
    if (!texture && protection_) protection_->Leave();
}

bool Renderer_D3D11::HasKeyedMutex(const GpuTexture& texture) const {
    const auto* instance = Find<TextureInstance>(&texture);
    return instance && instance->keyedMutex.IsPresent();
}

bool Renderer_D3D11::BeginFrame() {
    if (isDeviceAdopted_) SaveEngineTarget();
    // The engine has bound states of its own since the last event.
    blendState_.isBound = rasterizerState_.isBound = sampler_.isBound = false;
    return true;
}

bool Renderer_D3D11::EndFrame(bool) {
    if (!isDeviceAdopted_) return true;
    RestoreEngineTarget();
    // The engine cannot sample a texture that is still bound for writing.
    ID3D11UnorderedAccessView* const none[PipelineState::kSlotCount] = {};
    // Lower feature levels do not offer the full range of compute write slots.
    if (device_->GetFeatureLevel() >= D3D_FEATURE_LEVEL_11_0) {
        context_->CSSetUnorderedAccessViews(0, std::size(none), none, nullptr);
    }
    return true;
}

void Renderer_D3D11::Flush() {
    context_->Flush();
}

void Renderer_D3D11::SaveEngineTarget() {
    auto* saved = FindOrAdd<TextureInstance>(BackBuffer());
    if (!saved) return;
    // Both views come with a reference, which keeps the engine's target alive until
    // RestoreEngineTarget lets go.
    context_->OMGetRenderTargets(1, &saved->targetView, &saved->depthView);

    ComPtr<ID3D11Resource> target;
    if (saved->targetView) saved->targetView->GetResource(&target);
    saved->texture = QueryAs<ID3D11Texture2D>(target);
    // Cleared first, so that with no target bound the back buffer is described as 0 x 0 with
    // DXGI_FORMAT_UNKNOWN.
    saved->description = {};
    if (saved->texture) saved->texture->GetDesc(&saved->description);
    BackBuffer().DescribeNative(saved->description.Width, saved->description.Height,
                                saved->description.Format);
}

void Renderer_D3D11::RestoreEngineTarget() {
    auto* saved = Find<TextureInstance>(&BackBuffer());
    if (!saved) return;
    const PipelineState state = CurrentState();
    // A texture cannot be read and written at once, so the back buffer leaves every pixel shader
    // slot before it becomes the target again.
    for (UINT slot = 0; slot < PipelineState::kSlotCount; ++slot) {
        ID3D11ShaderResourceView* const none = nullptr;
        if (state.textures[slot].resource == &BackBuffer()) context_->PSSetShaderResources(slot, 1, &none);
    }
    context_->OMSetRenderTargets(1, saved->targetView.GetAddressOf(), saved->depthView.Get());
    // Kept any longer, these references would prolong the life of the engine's target, and a swap
    // chain cannot be resized while its buffers are referenced.
    saved->targetView.Reset();
    saved->depthView.Reset();
    saved->texture.Reset();
}

}  // namespace Pelora
