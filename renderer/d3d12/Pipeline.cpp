/*
 * Turns the current pipeline state into recorded clears, draws and dispatches. Draw and Dispatch
 * copy that state and call BindState, which describes the pipeline, obtains it from the cache,
 * opens a list with enough room and fills the descriptor tables. The tables go in the order
 * constants, reads, writes, and take consecutive root parameters. Filling them also records the
 * barriers for the resources, which thus come before the draw or dispatch. Creating a shader only
 * stores its code under a new id; native pipelines are made on first use.
 */
#include "renderer/d3d12/Renderer_D3D12.h"

namespace Pelora {
namespace {

using namespace Direct3D12;

constexpr UINT kBufferElementSize = 4;

// Incremented before use, so ids start at 1 and 0 can stand for a missing shader. Being atomic, it
// gives shaders made on different threads different ids.
std::atomic<uint32_t> lastShaderId = 0;

// In the order of a root layout's constant tables.
std::array<GpuShader*, 2> ListShaders(const PipelineState& state) {
    // Index 0 holds the shader that BindState cannot do without; index 1 may be null.
    if (state.IsCompute()) return {state.Shader(ShaderStage::Compute), nullptr};
    return {state.Shader(ShaderStage::Vertex), state.Shader(ShaderStage::Pixel)};
}

size_t CountConstantBytes(const PipelineState& state) {
    size_t byteCount = 0;
    for (const GpuShader* shader : ListShaders(state)) {
        if (!shader) continue;
        // Each block is padded as PlaceConstants will pad it, or the room asked for would fall
        // short. Blocks of 20 and 300 bytes count as 256 + 512 = 768.
        for (const GpuConstantBuffer* constants : shader->constantBuffers)
            byteCount += FrameContext::PadConstants(constants->data.size());
    }
    return byteCount;
}

// Null unless the slot's texture is bound for writing and allows it.
GpuTexture* FindWrittenTexture(const PipelineState& state, UINT slot) {
    const auto& [texture, usage] = state.textures[slot];
    const bool isWritten =
        texture && usage == ResourceUsage::ReadWrite && texture->HasFlag(TextureFlags::kUnorderedAccess);
    return isWritten ? texture : nullptr;
}

}  // namespace

bool Renderer_D3D12::CreateShader(const ResourceDescription::Shader& description, GpuShader& shader) {
    auto instance = MakeUnique<ShaderInstance>();
    if (!instance || description.bytecode.empty()) return false;
    instance->code = {++lastShaderId, {description.bytecode.data(), description.bytecode.size()}};
    return AddInstance(shader, std::move(instance));
}

bool Renderer_D3D12::DestroyShader(GpuShader& shader) {
    const auto* instance = Find<ShaderInstance>(&shader);
    if (!instance) return false;
    std::lock_guard hold(frameMutex_);
    // The mutex is the one under which Shutdown empties the cache. A list that already uses one of
    // the erased states still holds it through BindPipeline.
    pipelines_.Forget(instance->code.id);
    return true;
}

void Renderer_D3D12::ClearRenderTarget() {
    const auto* target = Find<TextureInstance>(CurrentState().renderTarget);
    if (!target || !target->targetHeap) return;
    WithFrame([&] {
        constexpr float kTransparentBlack[4] = {};
        // A clear needs neither pipeline nor descriptors from the frame's heap, so there is no
        // room to ask for.
        CommandList* list = frame_->Open();
        if (!list) return false;
        frame_->Transition(target->resource.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET);
        list->ClearRenderTargetView(target->TargetView(), kTransparentBlack, 0, nullptr);
        return true;
    });
}

void Renderer_D3D12::Draw(Topology topology, uint32_t vertexCount, uint32_t firstVertex) {
    const PipelineState state = CurrentState();
    if (state.IsCompute() || state.viewport.IsEmpty()) return;
    WithFrame([&] {
        CommandList* list = BindState(state);
        if (!list) return false;
        // Has to follow BindState, which may submit a full list and open another, where earlier
        // targets are no longer set.
        BindOutput(*list, state);
        list->IASetPrimitiveTopology(ToPrimitiveTopology(topology));
        list->DrawInstanced(vertexCount, 1, firstVertex, 0);
        return true;
    });
}

bool Renderer_D3D12::Dispatch(GpuShader& shader, uint32_t x, uint32_t y, uint32_t z) {
    const PipelineState state = CurrentState();
    // The shader must be the one bound for compute, since BindState takes everything from the
    // state and nothing from the argument.
    if (state.Shader(ShaderStage::Compute) != &shader) return false;
    return WithFrame([&] {
        CommandList* list = BindState(state);
        if (list) list->Dispatch(x, y, z);
        return list != nullptr;
    });
}

PipelineDescription Renderer_D3D12::DescribePipeline(const PipelineState& state) const {
    // Slots that hold a texture to write are counted as reads too, and get a null view there
    // unless a buffer is bound for reading.
    PipelineDescription description = {{.isCompute = state.IsCompute(), .readCount = state.CountTextures()}};
    RootLayout& layout = description.layout;
    const auto shaders = ListShaders(state);
    for (size_t index = 0; index < shaders.size(); ++index) {
        const auto* instance = Find<ShaderInstance>(shaders[index]);
        // A shader without an instance keeps id 0 and no constants.
        if (!instance) continue;
        description.shaders[index] = instance->code;
        layout.constantCounts[index] = static_cast<UINT>(shaders[index]->constantBuffers.size());
    }
    for (UINT slot = 0; slot < layout.readCount; ++slot) {
        // Ends up one past the highest written slot: writes in slots 0 and 2 give 3, and slot 1
        // gets a null view.
        if (FindWrittenTexture(state, slot)) layout.writeCount = slot + 1;
    }
    // For compute the remaining fields keep their defaults, so render state changes do not
    // multiply its cached pipelines.
    if (layout.isCompute) return description;

    const auto* target = Find<TextureInstance>(state.renderTarget);
    description.renderStates = state.renderStates;
    description.targetFormat = target && target->targetHeap ? target->viewFormat : DXGI_FORMAT_B8G8R8A8_UNORM;
    return description;
}

// Null when there is nothing to draw or dispatch with.
ID3D12GraphicsCommandList* Renderer_D3D12::BindState(const PipelineState& state) {
    const PipelineDescription description = DescribePipeline(state);
    const RootLayout& layout = description.layout;
    if (description.shaders[0].id == 0) return nullptr;
    // Obtained before a list is opened, so that a failure here neither opens nor submits one.
    const Pipeline pipeline = pipelines_.Obtain(device_.Get(), description);
    if (!pipeline) return nullptr;
    // Asks for the room of the whole draw at once. A submission halfway through would leave the
    // tables bound so far in the previous list.
    CommandList* list = frame_->OpenWithRoom(layout.CountDescriptors(), CountConstantBytes(state));
    if (!list) return nullptr;
    // The root signature must be set before the tables, which are bound against it.
    frame_->BindPipeline(pipeline, layout.isCompute);

    const auto setTable = layout.isCompute ? &CommandList::SetComputeRootDescriptorTable
                                           : &CommandList::SetGraphicsRootDescriptorTable;
    UINT parameter = 0;
    const auto bindTable = [&](UINT size, auto&& view) {
        // Taken before the views, since each view advances the position in the heap.
        const D3D12_GPU_DESCRIPTOR_HANDLE table = frame_->NextTable();
        for (UINT slot = 0; slot < size; ++slot) view(slot);
        // An empty table uses up no parameter number. With one vertex constant buffer, no pixel
        // constants, two reads and no writes, the constants get parameter 0 and the reads
        // parameter 1.
        if (size > 0) (list->*setTable)(parameter++, table);
    };
    const auto shaders = ListShaders(state);
    for (size_t index = 0; index < shaders.size(); ++index) {
        // The count is 0 for a null shader, so the lambda does not run for it.
        bindTable(layout.constantCounts[index],
                  [&](UINT slot) { ViewConstants(*shaders[index]->constantBuffers[slot]); });
    }
    bindTable(layout.readCount, [&](UINT slot) { ViewForReading(state, slot); });
    bindTable(layout.writeCount, [&](UINT slot) { ViewForWriting(state, slot); });
    return list;
}

void Renderer_D3D12::BindOutput(CommandList& list, const PipelineState& state) {
    if (const auto* target = Find<TextureInstance>(state.renderTarget); target && target->targetHeap) {
        const D3D12_CPU_DESCRIPTOR_HANDLE view = target->TargetView();
        frame_->Transition(target->resource.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET);
        list.OMSetRenderTargets(1, &view, FALSE, nullptr);
    } else {
        // Unbinds the target that an earlier draw in the same list may have set.
        list.OMSetRenderTargets(0, nullptr, FALSE, nullptr);
    }
    const auto viewport = state.viewport.As<D3D12_VIEWPORT>();
    const RECT scissor = state.viewport.Scissor();
    list.RSSetViewports(1, &viewport);
    list.RSSetScissorRects(1, &scissor);
}

void Renderer_D3D12::ViewConstants(const GpuConstantBuffer& constants) {
    const D3D12_CONSTANT_BUFFER_VIEW_DESC view = frame_->PlaceConstants(constants.data);
    // Empty constants give a zeroed view but still take a descriptor, so the ones after them keep
    // their places.
    device_->CreateConstantBufferView(&view, frame_->TakeDescriptor());
}

// A slot can carry a texture to write and a buffer to read at once: they use different registers. One
// with nothing to read gets a null view.
void Renderer_D3D12::ViewForReading(const PipelineState& state, UINT slot) {
    const auto& [bound, usage] = state.computeResources[slot];
    const bool readsBuffer =
        bound && usage == ResourceUsage::Read && bound->Kind() == GpuResourceKind::Buffer;
    // Anything bound as a compute resource displaces the texture for reading, even if it is not a
    // readable buffer itself.
    const bool readsTexture = !bound && state.textures[slot].usage == ResourceUsage::Read;

    ID3D12Resource* resource = nullptr;
    // These values serve the null view, for which Direct3D 12 still needs a format and a
    // dimension.
    D3D12_SHADER_RESOURCE_VIEW_DESC view = {
        .Format = DXGI_FORMAT_R8G8B8A8_UNORM,
        .ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D,
        .Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING,
        .Texture2D = {.MipLevels = 1}};
    if (const auto* buffer = Find<BufferInstance>(readsBuffer ? bound : nullptr)) {
        resource = buffer->resource.Get();
        view.Format = DXGI_FORMAT_UNKNOWN;
        view.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        // Counts whole elements only: 256 bytes give 64, and 10 bytes give 2.
        view.Buffer = {0, static_cast<UINT>(buffer->byteSize / kBufferElementSize), kBufferElementSize};
    } else if (const auto* texture =
                   Find<TextureInstance>(readsTexture ? state.textures[slot].resource : nullptr)) {
        resource = texture->resource.Get();
        view.Format = texture->viewFormat;
        view.Texture2D.MipLevels = texture->mipCount;
    }
    if (resource) {
        frame_->Transition(resource, state.IsCompute() ? D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE
                                                       : D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    }
    // Every slot takes one descriptor, with or without a resource, so that slot 2 is the third in
    // its table.
    device_->CreateShaderResourceView(resource, &view, frame_->TakeDescriptor());
}

void Renderer_D3D12::ViewForWriting(const PipelineState& state, UINT slot) {
    const auto* texture = Find<TextureInstance>(FindWrittenTexture(state, slot));
    ID3D12Resource* resource = texture ? texture->resource.Get() : nullptr;
    // For a texture already in this state, as in a second dispatch that writes it, Transition
    // records a barrier between the writes.
    if (resource) frame_->Transition(resource, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    const D3D12_UNORDERED_ACCESS_VIEW_DESC view = {texture ? texture->viewFormat : DXGI_FORMAT_R8G8B8A8_UNORM,
                                                   D3D12_UAV_DIMENSION_TEXTURE2D};
    device_->CreateUnorderedAccessView(resource, nullptr, &view, frame_->TakeDescriptor());
}

}  // namespace Pelora
