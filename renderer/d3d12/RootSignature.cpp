/*
 * Turns a RootLayout into a root signature in three steps: it describes the descriptor tables and
 * static samplers, serialises them into a blob and creates the signature from that. One template
 * fills in the records of version 1.1 or 1.0, whichever the device takes, and the overloads of
 * Serialise pick the matching runtime call. A failure travels on as a null blob and then as a null
 * signature; no HRESULT is kept.
 */
#include "renderer/d3d12/RootSignature.h"

#include "renderer/PipelineState.h"

namespace Pelora::Direct3D12 {
namespace {

D3D12_STATIC_SAMPLER_DESC DescribeSampler(UINT slot) {
    return {.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR,
            .AddressU = D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
            .AddressV = D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
            .AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
            .MaxAnisotropy = 1,
            .ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER,
            .BorderColor = D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE,
            .MaxLOD = D3D12_FLOAT32_MAX,
            .ShaderRegister = slot,
            .ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL};
}

HRESULT Serialise(const D3D12_ROOT_SIGNATURE_DESC& description, ID3DBlob** blob) {
    return D3D12SerializeRootSignature(&description, D3D_ROOT_SIGNATURE_VERSION_1_0, blob, nullptr);
}

HRESULT Serialise(const D3D12_ROOT_SIGNATURE_DESC1& description, ID3DBlob** blob) {
    const D3D12_VERSIONED_ROOT_SIGNATURE_DESC versioned = {.Version = D3D_ROOT_SIGNATURE_VERSION_1_1,
                                                           .Desc_1_1 = description};
    return D3D12SerializeVersionedRootSignature(&versioned, blob, nullptr);
}

// The records of versions 1.0 and 1.1 name these fields alike.
template <class Description, class Parameter, class Range>
ComPtr<ID3DBlob> SerialiseAs(const RootLayout& layout) {
    // The tables point into ranges, so both arrays have to live until Serialise has returned.
    Range ranges[4];
    Parameter tables[4];
    UINT tableCount = 0;
    const auto addTable = [&](D3D12_DESCRIPTOR_RANGE_TYPE type, UINT size, D3D12_SHADER_VISIBILITY stage) {
        // An empty table takes no root parameter and the later ones move up. With constantCounts
        // {1, 0} and one read, the reads are parameter 1, not 2.
        if (size == 0) return;
        // The base register stays zero, so entry j is register j. In version 1.1, flags left at
        // zero also make the descriptors static: they must be written before the table is set on a
        // list.
        ranges[tableCount] = {.RangeType = type, .NumDescriptors = size};
        tables[tableCount] = {.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE,
                              .DescriptorTable = {1, &ranges[tableCount]},
                              .ShaderVisibility = layout.isCompute ? D3D12_SHADER_VISIBILITY_ALL : stage};
        ++tableCount;
    };
    addTable(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, layout.constantCounts[0], D3D12_SHADER_VISIBILITY_VERTEX);
    addTable(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, layout.constantCounts[1], D3D12_SHADER_VISIBILITY_PIXEL);
    addTable(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, layout.readCount, D3D12_SHADER_VISIBILITY_PIXEL);
    addTable(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, layout.writeCount, D3D12_SHADER_VISIBILITY_PIXEL);

    const D3D12_STATIC_SAMPLER_DESC samplers[PipelineState::kSlotCount] = {DescribeSampler(0),
                                                                           DescribeSampler(1)};
    const D3D12_ROOT_SIGNATURE_FLAGS flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                                             D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                                             D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                                             D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS;
    ComPtr<ID3DBlob> blob;
    // A compute layout gets no static samplers. For a draw, readCount must not exceed kSlotCount,
    // as the serialiser reads that many entries of samplers.
    Serialise(Description{tableCount, tables, layout.isCompute ? 0 : layout.readCount, samplers, flags},
              &blob);
    return blob;
}

// The check fails on a runtime that does not know the version asked about, which counts as no.
// Otherwise it lowers HighestVersion to what the device supports.
bool SupportsVersion11(ID3D12Device* device) {
    D3D12_FEATURE_DATA_ROOT_SIGNATURE support = {D3D_ROOT_SIGNATURE_VERSION_1_1};
    return SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &support, sizeof(support))) &&
           support.HighestVersion >= D3D_ROOT_SIGNATURE_VERSION_1_1;
}

}  // namespace

ComPtr<ID3D12RootSignature> MakeRootSignature(ID3D12Device* device, const RootLayout& layout) {
    const ComPtr<ID3DBlob> blob =
        SupportsVersion11(device)
            ? SerialiseAs<D3D12_ROOT_SIGNATURE_DESC1, D3D12_ROOT_PARAMETER1, D3D12_DESCRIPTOR_RANGE1>(layout)
            : SerialiseAs<D3D12_ROOT_SIGNATURE_DESC, D3D12_ROOT_PARAMETER, D3D12_DESCRIPTOR_RANGE>(layout);
    ComPtr<ID3D12RootSignature> signature;
    if (blob) {
        device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                    IID_PPV_ARGS(signature.GetAddressOf()));
    }
    return signature;
}

}  // namespace Pelora::Direct3D12
