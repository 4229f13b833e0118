/*
 * Gives the Direct3D back ends static helpers that pass on the configured adapter, translate
 * topologies and export textures as NT handles; none of them keeps state.
 */
#pragma once

#include "platform/Com.h"
#include "renderer/PipelineState.h"
#include "renderer/RendererConfig.h"

#include <d3dcommon.h>
#include <dxgi1_2.h>

namespace Pelora {

// What the two Direct3D back ends do alike through DXGI.
class Renderer_D3D_DXGI {
protected:
    static ComPtr<IDXGIAdapter> GetAdapter(const RendererConfig& config, bool& isBasicRenderDriver) {
        constexpr UINT kBasicRenderVendor = 0x1414;
        constexpr UINT kBasicRenderDevice = 0x8C;
        DXGI_ADAPTER_DESC description = {};
        // Stays false for the default adapter, since a null pointer is not queried, and also when
        // GetDesc fails. Vendor and device must both match.
        isBasicRenderDriver = config.adapter && SUCCEEDED(config.adapter->GetDesc(&description)) &&
                              description.VendorId == kBasicRenderVendor &&
                              description.DeviceId == kBasicRenderDevice;
        return config.adapter;
    }

    static D3D_PRIMITIVE_TOPOLOGY ToPrimitiveTopology(Topology topology) {
        switch (topology) {
        case Topology::TriangleStrip: return D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP;
        case Topology::TriangleList: return D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
        default: return D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
        }
    }

    // An NT handle for a shared Direct3D 11 texture; null when it cannot be had.
    static UniqueHandle ShareDirect3D11Texture(IUnknown* texture) {
        const auto resource = QueryAs<IDXGIResource1>(texture);
        HANDLE handle = nullptr;
        // CreateSharedHandle refuses a texture that was not made for sharing by NT handle; that
        // ends as null, just like a texture without the interface.
        if (!resource || FAILED(resource->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle)))
            return nullptr;
        return UniqueHandle(handle);
    }
};

}  // namespace Pelora
