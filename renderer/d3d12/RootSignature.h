#pragma once

#include "platform/Com.h"

#include <d3d12.h>

#include <array>
#include <compare>

namespace Pelora::Direct3D12 {

// The descriptor tables of a draw or dispatch. Those that are not empty are its root parameters, in
// this order, and entry j of each is register j.
struct RootLayout {
    auto operator<=>(const RootLayout&) const = default;

    UINT CountDescriptors() const { return constantCounts[0] + constantCounts[1] + readCount + writeCount; }

    bool isCompute = false;
    std::array<UINT, 2> constantCounts = {};  // of the vertex or compute stage, and of the pixel stage
    UINT readCount = 0;                       // a draw has a sampler for each
    UINT writeCount = 0;
};

// Null when it cannot be made.
ComPtr<ID3D12RootSignature> MakeRootSignature(ID3D12Device* device, const RootLayout& layout);

}  // namespace Pelora::Direct3D12
