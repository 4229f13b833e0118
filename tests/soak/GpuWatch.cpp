/*
 * Counts the references on the Direct3D devices of the host and the plugins, and makes a chosen
 * creation by a plugin fail. Both ways of attaching end in Watch: the engine's device is passed to
 * it directly, a plugin's own when the hooked D3D11CreateDevice has made it. Watch hooks the
 * creation methods and keeps a reference to the device, from which the live objects are counted
 * later. One countdown serves all hooked methods and devices, so a number counts creations across
 * all of them.
 */
#include "tests/soak/GpuWatch.h"

#include "tests/soak/SoakRig.h"
#include "tests/standins/sharing/SharedTextures.h"
#include "tests/support/Hooks.h"

#include <d3d11_1.h>
#include <d3d12.h>

#include <mutex>

namespace Pelora::Testing::GpuWatch {
namespace {

std::mutex mutex;
auto& devices = *new std::vector<ComPtr<IUnknown>>;  // never destroyed: Direct3D may go first
std::atomic<int64_t> untilFailure = 0;
decltype(D3D11CreateDevice)* realCreateDevice = nullptr;

template <auto method>
struct FailingMethod;

template <class Device, class... Parameters, HRESULT (Device::*method)(Parameters...)>
struct FailingMethod<method> {
    // The order of the conditions matters, as calls from outside the plugins must not lower the
    // count. After FailCreation(2) the first creation by a plugin takes it to 1 and goes through,
    // and the second takes it to 0 and fails. At 0 everything passes again.
    static HRESULT Call(Device* device, Parameters... arguments) {
        // The host and the stand-ins use the same devices, and must not be the ones to fail.
        if (untilFailure > 0 && IsInPlugin(__builtin_return_address(0)) && --untilFailure == 0)
            return E_OUTOFMEMORY;
        return real(device, arguments...);
    }

    static void Hook(IUnknown* device) {
        // Each method has a real of its own. Once that is set the method counts as hooked, and
        // further devices are not hooked again.
        if (!real) HookMethod(QueryAs<Device>(device).Get(), method, Call, real);
    }

    static inline HRESULT (*real)(Device*, Parameters...) = nullptr;
};

template <auto... methods>
void HookCreations(IUnknown* device) {
    (FailingMethod<methods>::Hook(device), ...);
}

void Watch(IUnknown* device) {
    using Device11 = ID3D11Device;
    using Device12 = ID3D12Device;
    if (QueryAs<Device11>(device)) {
        HookCreations<&Device11::CreateTexture2D, &Device11::CreateBuffer,
                      &Device11::CreateShaderResourceView, &Device11::CreateRenderTargetView,
                      &Device11::CreateUnorderedAccessView, &Device11::CreateVertexShader,
                      &Device11::CreatePixelShader, &Device11::CreateComputeShader,
                      &ID3D11Device1::OpenSharedResource1>(device);
    } else {
        HookCreations<&Device12::CreateCommittedResource, &Device12::CreateDescriptorHeap,
                      &Device12::CreateRootSignature, &Device12::CreateGraphicsPipelineState,
                      &Device12::CreateComputePipelineState, &Device12::OpenSharedHandle>(device);
    }
    std::lock_guard hold(mutex);
    devices.emplace_back(device);
}

HRESULT CreateAndWatch(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
                       const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT version, ID3D11Device** device,
                       D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context) {
    RETURN_IF_FAILED(realCreateDevice(adapter, driver, software, flags, levels, levelCount, version, device,
                                      level, context));
    Watch(*device);
    return S_OK;
}

// Without the watch's own.
int CountReferences(const ComPtr<IUnknown>& device) {
    // Release returns what remains, including the reference in the list: with three held elsewhere
    // it returns 4, and the result is 3.
    device->AddRef();
    return static_cast<int>(device->Release()) - 1;
}

}  // namespace

void Attach(EngineDevice& device) {
    Watch(device.Native());
}

void Attach(HMODULE plugin) {
    realCreateDevice = HookImport(plugin, "D3D11CreateDevice", CreateAndWatch);
}

int CountLiveObjects() {
    SharedTextures::CountLive();  // makes the stand-in let go of what nobody else holds
    std::lock_guard hold(mutex);
    // A device that only the list still holds is let go here, so the list does not keep closed
    // devices alive.
    std::erase_if(devices, [](const auto& device) { return CountReferences(device) == 0; });
    int count = 0;
    for (const auto& device : devices) count += CountReferences(device);
    return count;
}

void FailCreation(int64_t number) {
    untilFailure = number;
}

bool IsFailurePending() {
    return untilFailure > 0;
}

}  // namespace Pelora::Testing::GpuWatch
