/*
 * Creates shaders and turns the current pipeline state into bindings on the immediate context.
 * ApplyState takes one copy of the state and hands it to the Bind methods; for compute it leaves
 * out output, blending, rasterizer, mesh and sampler. The blend, rasterizer and sampler objects go
 * through Refresh, which decides both whether to remake and whether to bind them. Draw sets just
 * the topology and Dispatch sets nothing, so both depend on bindings made before them.
 */
#include "renderer/d3d11/Renderer_D3D11.h"

#include <utility>

namespace Pelora {
namespace {

using namespace Direct3D11;

// Fills the one shader pointer that belongs to the stage; the other two stay null.
HRESULT CreateNativeShader(ID3D11Device* device, ShaderStage stage, ShaderInstance& instance) {
    const void* bytes = instance.bytecode.data();
    const size_t size = instance.bytecode.size();
    switch (stage) {
    case ShaderStage::Vertex: return device->CreateVertexShader(bytes, size, nullptr, &instance.vertexShader);
    case ShaderStage::Pixel: return device->CreatePixelShader(bytes, size, nullptr, &instance.pixelShader);
    case ShaderStage::Compute:
        return device->CreateComputeShader(bytes, size, nullptr, &instance.computeShader);
    }
    // A value outside the three stages ends up here, and CreateShader then fails without
    // registering the instance.
    return E_INVALIDARG;
}

// True when the state object has to be bound.
template <class Cached, class Create>
bool Refresh(Cached& cached, uint32_t key, Create&& create) {
    // The object is tested as well as the key, because a fresh cache has key 0 and 0 is also a
    // real key, as BindSampler shows.
    if (!cached.object || cached.key != key) {
        // Replacing the whole value releases the old object and resets isBound, so the new object
        // gets bound even if the old one already was.
        cached = {.key = key};
        create(cached.object.GetAddressOf());
    }
    // The old flag is returned inverted while the new one is set: the first call gives true, a
    // second with the same key gives false.
    return !std::exchange(cached.isBound, true);
}

}  // namespace

bool Renderer_D3D11::CreateShader(const ResourceDescription::Shader& description, GpuShader& shader) {
    auto instance = MakeUnique<ShaderInstance>();
    if (!instance || description.bytecode.empty()) return false;
    // A span owns nothing, so the bytes must stay alive for as long as the instance may be asked
    // for them.
    instance->bytecode = description.bytecode;
    return SUCCEEDED(CreateNativeShader(device_.Get(), description.stage, *instance)) &&
           AddInstance(shader, std::move(instance));
}

void Renderer_D3D11::ClearRenderTarget() {
    constexpr float kTransparentBlack[4] = {};
    const auto* target = Find<TextureInstance>(CurrentState().renderTarget);
    if (target && target->targetView)
        context_->ClearRenderTargetView(target->targetView.Get(), kTransparentBlack);
}

void Renderer_D3D11::ApplyState() {
    const PipelineState state = CurrentState();
    if (!state.IsCompute()) {
        // Without a viewport the whole graphics pass is given up, shaders and resources included,
        // and the context keeps its earlier bindings.
        if (state.viewport.IsEmpty()) return;
        BindOutput(state);
        BindBlendState(state.renderStates);
        BindRasterizerState(state.renderStates);
        BindMesh(state);
        BindSampler();
    }
    // All three stages are tried in either mode; BindShader skips a stage whose shader has no
    // instance on this renderer.
    for (const ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Pixel, ShaderStage::Compute}) {
        BindShader(stage, state.Shader(stage));
    }
    for (UINT slot = 0; slot < state.CountTextures(); ++slot) BindResources(state, slot);
}

void Renderer_D3D11::Draw(Topology topology, uint32_t vertexCount, uint32_t firstVertex) {
    context_->IASetPrimitiveTopology(ToPrimitiveTopology(topology));
    context_->Draw(vertexCount, firstVertex);
}

bool Renderer_D3D11::Dispatch(GpuShader& shader, uint32_t x, uint32_t y, uint32_t z) {
    // The context's Dispatch returns nothing, so false tells only that the shader has no instance
    // here, never that the GPU work failed.
    if (!shader.FindInstance(*this)) return false;
    context_->Dispatch(x, y, z);
    return true;
}

void Renderer_D3D11::BindOutput(const PipelineState& state) {
    const auto* target = Find<TextureInstance>(state.renderTarget);
    // A count of zero unbinds the render targets, so a state without a target cannot draw into the
    // one used before. No depth view is bound in either case.
    context_->OMSetRenderTargets(target ? 1 : 0, target ? target->targetView.GetAddressOf() : nullptr,
                                 nullptr);

    const auto viewport = state.viewport.As<D3D11_VIEWPORT>();
    const RECT scissor = state.viewport.Scissor();
    context_->RSSetViewports(1, &viewport);
    context_->RSSetScissorRects(1, &scissor);
}

void Renderer_D3D11::BindBlendState(const RenderStates& states) {
    const bool mustBind = Refresh(blendState_, states.BlendKey(), [&](ID3D11BlendState** object) {
        // IndependentBlendEnable stays FALSE in the zeroed description, so entry 0 applies to all
        // render targets.
        D3D11_BLEND_DESC description = {};
        states.DescribeBlending(description.RenderTarget[0]);
        device_->CreateBlendState(&description, object);
    });
    if (mustBind) context_->OMSetBlendState(blendState_.object.Get(), nullptr, D3D11_DEFAULT_SAMPLE_MASK);
}

void Renderer_D3D11::BindRasterizerState(const RenderStates& states) {
    // Direct3D 11 counts its cull modes from 1, hence the + 1 below: a stored 0 becomes
    // D3D11_CULL_NONE and 2 becomes D3D11_CULL_BACK. The masked value is also the cache key, so
    // higher bits in the state cannot cause a remake.
    const uint32_t cullMode = states[RenderState::CullMode] & 3;
    const bool mustBind = Refresh(rasterizerState_, cullMode, [&](ID3D11RasterizerState** object) {
        const D3D11_RASTERIZER_DESC description = {.FillMode = D3D11_FILL_SOLID,
                                                   .CullMode = static_cast<D3D11_CULL_MODE>(cullMode + 1),
                                                   .DepthClipEnable = TRUE};
        device_->CreateRasterizerState(&description, object);
    });
    if (mustBind) context_->RSSetState(rasterizerState_.object.Get());
}

// Bound to both slots at once: a later draw of the same event may read one more texture.
void Renderer_D3D11::BindSampler() {
    // The key is constant, so once the sampler exists it is never described again, only bound
    // again when isBound has been reset.
    const bool mustBind = Refresh(sampler_, 0, [&](ID3D11SamplerState** object) {
        const D3D11_SAMPLER_DESC description = {.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR,
                                                .AddressU = D3D11_TEXTURE_ADDRESS_CLAMP,
                                                .AddressV = D3D11_TEXTURE_ADDRESS_CLAMP,
                                                .AddressW = D3D11_TEXTURE_ADDRESS_CLAMP,
                                                .MaxAnisotropy = 1,
                                                .ComparisonFunc = D3D11_COMPARISON_NEVER,
                                                .BorderColor = {1, 1, 1, 1},
                                                .MaxLOD = D3D11_FLOAT32_MAX};
        device_->CreateSamplerState(&description, object);
    });
    ID3D11SamplerState* const samplers[PipelineState::kSlotCount] = {sampler_.object.Get(),
                                                                     sampler_.object.Get()};
    if (mustBind) context_->PSSetSamplers(0, std::size(samplers), samplers);
}

void Renderer_D3D11::BindShader(ShaderStage stage, GpuShader* shader) {
    const auto* instance = Find<ShaderInstance>(shader);
    if (!instance) return;
    // A pointer to member lets one loop below serve all stages. It starts with the vertex setter,
    // so the Vertex case need not assign it.
    auto setConstantBuffers = &ID3D11DeviceContext::VSSetConstantBuffers;
    switch (stage) {
    case ShaderStage::Vertex: context_->VSSetShader(instance->vertexShader.Get(), nullptr, 0); break;
    case ShaderStage::Pixel:
        context_->PSSetShader(instance->pixelShader.Get(), nullptr, 0);
        setConstantBuffers = &ID3D11DeviceContext::PSSetConstantBuffers;
        break;
    case ShaderStage::Compute:
        context_->CSSetShader(instance->computeShader.Get(), nullptr, 0);
        setConstantBuffers = &ID3D11DeviceContext::CSSetConstantBuffers;
        break;
    }
    for (UINT slot = 0; slot < shader->constantBuffers.size(); ++slot) {
        GpuConstantBuffer& constants = *shader->constantBuffers[slot];
        // An empty buffer is passed over but still uses up its slot: if the first of two is empty,
        // the second is bound to slot 1, where its shader expects it.
        if (constants.data.empty()) continue;
        ID3D11Buffer* const buffer = RefreshConstantBuffer(constants);
        (context_.Get()->*setConstantBuffers)(slot, 1, &buffer);
    }
}

// A slot can carry a texture to write and a buffer to read at once: they use different registers.
void Renderer_D3D11::BindResources(const PipelineState& state, UINT slot) {
    const auto& [buffer, bufferUsage] = state.computeResources[slot];
    auto* texture = Find<TextureInstance>(state.textures[slot].resource);
    const bool writesTexture = state.textures[slot].usage == ResourceUsage::ReadWrite;
    ID3D11ShaderResourceView* view = nullptr;

    if (texture && writesTexture && texture->unorderedView) {
        // Direct3D 11 does not allow a texture to be bound for reading and writing at once, so the
        // compute slot that last read it is emptied before the write view goes in. view is still
        // null here, which is what does the unbinding.
        if (const auto readSlot = std::exchange(texture->computeReadSlot, std::nullopt)) {
            context_->CSSetShaderResources(*readSlot, 1, &view);
        }
        context_->CSSetUnorderedAccessViews(slot, 1, texture->unorderedView.GetAddressOf(), nullptr);
    }

    // A buffer wins over a texture to be read in the same slot. If the buffer is not for reading
    // or has no instance here, view stays null.
    if (buffer) {
        const bool isRead = bufferUsage == ResourceUsage::Read && buffer->Kind() == GpuResourceKind::Buffer;
        const auto* instance = isRead ? Find<BufferInstance>(buffer) : nullptr;
        if (instance) view = instance->shaderView.Get();
    } else if (texture && !writesTexture) {
        view = texture->shaderView.Get();
        // Remembered so that a later write to this texture can empty the slot first.
        if (state.IsCompute()) texture->computeReadSlot = slot;
    }

    // Set even when view is null, so that a resource from an earlier pass does not linger in the
    // slot.
    if (state.IsCompute()) {
        context_->CSSetShaderResources(slot, 1, &view);
    } else {
        context_->PSSetShaderResources(slot, 1, &view);
    }
}

}  // namespace Pelora
