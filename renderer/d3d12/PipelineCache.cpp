/*
 * Makes root signatures and pipeline states on first request and keeps them for later ones.
 * Signatures are found by layout alone, states by layout, shader ids, blending and target format.
 * The pointers handed out are borrowed, so whoever records with them has to hold the state, as
 * FrameContext::BindPipeline does.
 */
#include "renderer/d3d12/PipelineCache.h"

namespace Pelora::Direct3D12 {
namespace {

ComPtr<ID3D12PipelineState> MakePipelineState(ID3D12Device* device, ID3D12RootSignature* signature,
                                              const PipelineDescription& description) {
    const auto& [first, second] = description.shaders;
    ComPtr<ID3D12PipelineState> state;
    if (description.layout.isCompute) {
        const D3D12_COMPUTE_PIPELINE_STATE_DESC compute = {signature, first.bytecode};
        device->CreateComputePipelineState(&compute, IID_PPV_ARGS(state.GetAddressOf()));
        return state;
    }
    D3D12_GRAPHICS_PIPELINE_STATE_DESC graphics = {
        .pRootSignature = signature,
        .VS = first.bytecode,
        .PS = second.bytecode,
        .SampleMask = D3D12_DEFAULT_SAMPLE_MASK,
        .RasterizerState = {.FillMode = D3D12_FILL_MODE_SOLID,
                            .CullMode = D3D12_CULL_MODE_BACK,
                            .DepthClipEnable = TRUE},
        .PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE,
        .NumRenderTargets = 1,
        .RTVFormats = {description.targetFormat},
        .SampleDesc = {.Count = 1}};
    // The entry is all zero until now, including its write mask, which would let no colour
    // through. One entry is enough for the single render target.
    description.renderStates.DescribeBlending(graphics.BlendState.RenderTarget[0]);
    device->CreateGraphicsPipelineState(&graphics, IID_PPV_ARGS(state.GetAddressOf()));
    return state;
}

}  // namespace

Pipeline PipelineCache::Obtain(ID3D12Device* device, const PipelineDescription& description) {
    const auto& [layout, shaders, renderStates, targetFormat] = description;
    ComPtr<ID3D12RootSignature>& signature = signatures_[layout];
    // A failed attempt leaves a null entry, so the next request for this layout tries again.
    if (!signature) signature = MakeRootSignature(device, layout);
    if (!signature) return {};

    // Ids stand in for the bytecode in the key, which keeps it short and lets Forget match on
    // them.
    ComPtr<ID3D12PipelineState>& state =
        states_[{layout, {shaders[0].id, shaders[1].id}, renderStates.BlendKey(), targetFormat}];
    if (!state) state = MakePipelineState(device, signature.Get(), description);
    return {signature.Get(), state.Get()};
}

void PipelineCache::Forget(uint32_t shaderId) {
    // Erases a state if either of its shaders has the id. Signatures stay, as other shaders may
    // share the layout.
    std::erase_if(states_,
                  [&](const auto& entry) { return std::ranges::count(entry.first.shaderIds, shaderId); });
}

}  // namespace Pelora::Direct3D12
