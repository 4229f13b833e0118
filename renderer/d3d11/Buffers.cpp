/*
 * Makes, fills and binds the mesh, structured and constant buffers of the Direct3D 11 back end.
 * The create methods attach a native instance to a record; mesh and buffer methods that run later
 * look it up, and fail or bind nothing when it is absent. Vertices go up through
 * UpdateSubresource, structured data through a staging buffer, and constants through a discarding
 * map. All of this uses the one immediate context, which is not for several threads at once unless
 * the device is protected.
 */
#include "renderer/d3d11/Renderer_D3D11.h"

#include <cstring>

namespace Pelora {
namespace {

using namespace Direct3D11;

ComPtr<ID3D11Buffer> MakeBuffer(ID3D11Device* device, uint64_t byteSize, D3D11_BUFFER_DESC description) {
    ComPtr<ID3D11Buffer> buffer;
    // ByteWidth has 32 bits, so the size is compared again after the cast: 4294967312 bytes would
    // turn into 16 and are refused. The caller sees a null buffer.
    description.ByteWidth = static_cast<UINT>(byteSize);
    // Windows refuses a buffer of no bytes.
    if (byteSize > 0 && description.ByteWidth == byteSize)
        device->CreateBuffer(&description, nullptr, &buffer);
    return buffer;
}

// A staging buffer is a plain one: a resource with CPU access takes no misc flag.
ComPtr<ID3D11Buffer> MakeStructuredBuffer(ID3D11Device* device, uint64_t byteSize, bool isStaging) {
    if (isStaging) {
        return MakeBuffer(device, byteSize,
                          {.Usage = D3D11_USAGE_STAGING, .CPUAccessFlags = D3D11_CPU_ACCESS_WRITE});
    }
    // With elements of 4 bytes, Direct3D accepts only sizes that are multiples of 4. The default
    // view that CreateBuffer makes then spans the whole buffer: 4096 bytes are 1024 elements.
    return MakeBuffer(device, byteSize,
                      {.BindFlags = D3D11_BIND_SHADER_RESOURCE,
                       .MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED,
                       .StructureByteStride = 4});
}

ComPtr<ID3D11InputLayout> MakeInputLayout(ID3D11Device* device, const GpuMesh& mesh,
                                          std::span<const uint8_t> shader) {
    using namespace MeshVertexFlags;
    // Four are enough: normal, colour and texture coordinate take one each, and the two position
    // forms share one, as the second is tried only when the first is absent.
    D3D11_INPUT_ELEMENT_DESC elements[4];
    UINT count = 0;
    const auto add = [&](int32_t flag, const char* semantic, DXGI_FORMAT format, UINT offset) {
        if (!(mesh.description.vertexFlags & flag)) return false;
        elements[count++] = {semantic, 0, format, 0, offset, D3D11_INPUT_PER_VERTEX_DATA, 0};
        return true;
    };
    if (!add(kPosition3, "POSITION", DXGI_FORMAT_R32G32B32_FLOAT, mesh.positionOffset)) {
        add(kTransformedPosition4, "POSITION", DXGI_FORMAT_R32G32B32A32_FLOAT, mesh.positionOffset);
    }
    add(kNormal, "NORMAL", DXGI_FORMAT_R32G32B32_FLOAT, mesh.normalOffset);
    add(kColour, "COLOR", DXGI_FORMAT_R8G8B8A8_UNORM, mesh.colourOffset);
    add(kTextureCoordinate, "TEXCOORD", DXGI_FORMAT_R32G32_FLOAT, mesh.textureCoordinateOffset);

    ComPtr<ID3D11InputLayout> layout;
    // Direct3D checks the elements against the input signature in the bytecode. If the shader
    // reads something the mesh lacks, the layout stays null and BindMesh tries again at the next
    // bind.
    device->CreateInputLayout(elements, count, shader.data(), shader.size(), &layout);
    return layout;
}

}  // namespace

bool Renderer_D3D11::CreateMesh(const ResourceDescription::Mesh& description, GpuMesh& mesh) {
    auto instance = MakeUnique<MeshInstance>();
    if (!instance) return false;
    instance->stride = mesh.stride;
    // Widened before multiplying, so that MakeBuffer sees the true size: 134217729 vertices of 32
    // bytes would wrap to 32 in 32 bits.
    instance->vertexBuffer = MakeBuffer(device_.Get(), uint64_t{mesh.stride} * description.vertexCount,
                                        {.BindFlags = D3D11_BIND_VERTEX_BUFFER});
    return instance->vertexBuffer && AddInstance(mesh, std::move(instance));
}

bool Renderer_D3D11::UploadMesh(GpuMesh& mesh) {
    auto* instance = Find<MeshInstance>(&mesh);
    if (!instance) return false;
    // The order matters: without vertices the mark stays set for a later call. It is cleared
    // before the copy, so a mark set meanwhile leads to another upload.
    if (!mesh.vertices.empty() && instance->isDirty.exchange(false)) {
        // A null box updates the whole buffer, so the vertices must supply at least stride x
        // vertexCount bytes.
        context_->UpdateSubresource(instance->vertexBuffer.Get(), 0, nullptr, mesh.vertices.data(), 0, 0);
    }
    return true;
}

void Renderer_D3D11::BindMesh(const PipelineState& state) {
    auto* mesh = Find<MeshInstance>(state.mesh);
    const auto* shader = Find<ShaderInstance>(state.Shader(ShaderStage::Vertex));
    ID3D11InputLayout* layout = nullptr;
    ID3D11Buffer* vertices = nullptr;
    UINT stride = 0;
    if (mesh && shader) {
        // Made from the vertex shader of the first successful bind and reused after that, so the
        // vertex shaders that draw this mesh must share an input signature.
        if (!mesh->inputLayout)
            mesh->inputLayout = MakeInputLayout(device_.Get(), *state.mesh, shader->bytecode);
        layout = mesh->inputLayout.Get();
        vertices = mesh->vertexBuffer.Get();
        stride = mesh->stride;
    }
    const UINT offset = 0;
    // Runs with nulls too when the mesh or the shader is missing, so that no layout or vertex
    // buffer of an earlier draw stays bound.
    context_->IASetInputLayout(layout);
    context_->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    context_->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
}

bool Renderer_D3D11::CreateBuffer(const ResourceDescription::Buffer& description, GpuBuffer& buffer) {
    auto instance = MakeUnique<BufferInstance>();
    if (!instance) return false;
    instance->byteSize = description.byteSize;
    instance->isStaging = (description.flags & BufferFlags::kCpuStaging) != 0;
    instance->buffer = MakeStructuredBuffer(device_.Get(), instance->byteSize, instance->isStaging);
    if (!instance->buffer) return false;
    // A staging buffer cannot be bound to a shader and so gets no view.
    if (!instance->isStaging &&
        FAILED(device_->CreateShaderResourceView(instance->buffer.Get(), nullptr, &instance->shaderView))) {
        return false;
    }
    return AddInstance(buffer, std::move(instance));
}

bool Renderer_D3D11::CopyBuffer(GpuBuffer& destination, GpuBuffer& source, uint32_t byteCount) {
    auto* to = Find<BufferInstance>(&destination);
    const auto* from = Find<BufferInstance>(&source);
    // The smaller buffer sets the limit, because Direct3D does not define a copy past either end:
    // from 256 bytes into 64, at most 64 may go.
    if (!to || !from || byteCount > std::min(to->byteSize, from->byteSize)) return false;
    CopyBufferStart(to->buffer.Get(), from->buffer.Get(), byteCount);
    to->isDirty = false;
    return true;
}

bool Renderer_D3D11::UploadBuffer(GpuBuffer& buffer, const void* data, size_t byteCount) {
    auto* instance = Find<BufferInstance>(&buffer);
    if (!instance || byteCount > instance->byteSize) return false;
    // A reference, so that the staging buffer made below is stored in uploadCopy and serves later
    // uploads as well.
    ComPtr<ID3D11Buffer>& mappable = instance->isStaging ? instance->buffer : instance->uploadCopy;
    if (!mappable) mappable = MakeStructuredBuffer(device_.Get(), instance->byteSize, true);
    // This mapping keeps the bytes beyond byteCount, but may wait while the GPU still reads the
    // staging buffer for an earlier copy.
    if (!WriteBuffer(mappable.Get(), D3D11_MAP_WRITE, data, byteCount)) return false;
    if (!instance->isStaging) CopyBufferStart(instance->buffer.Get(), mappable.Get(), byteCount);
    instance->isDirty = false;
    return true;
}

bool Renderer_D3D11::WriteBuffer(ID3D11Buffer* buffer, D3D11_MAP mapping, const void* data,
                                 size_t byteCount) {
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (!buffer || FAILED(context_->Map(buffer, 0, mapping, 0, &mapped))) return false;
    std::memcpy(mapped.pData, data, byteCount);
    context_->Unmap(buffer, 0);
    return true;
}

void Renderer_D3D11::CopyBufferStart(ID3D11Buffer* destination, ID3D11Buffer* source, size_t byteCount) {
    // For a buffer the box counts bytes along x and has a height and depth of 1. The right edge is
    // exclusive: 48 bytes run from 0 to 48, and 0 bytes make an empty box that copies nothing.
    const D3D11_BOX start = {0, 0, 0, static_cast<UINT>(byteCount), 1, 1};
    context_->CopySubresourceRegion(destination, 0, 0, 0, 0, source, 0, &start);
}

// Uploaded at every use, which suits a few bytes.
ID3D11Buffer* Renderer_D3D11::RefreshConstantBuffer(GpuConstantBuffer& constants) {
    auto* instance = FindOrAdd<ConstantBufferInstance>(constants);
    if (!instance) return nullptr;
    const size_t byteCount = constants.data.size();
    if (!instance->buffer || instance->byteSize < byteCount) {
        // Constant buffers come in steps of 16 bytes: 20 gives 35 / 16 = 2, so 32. The buffer
        // grows but does not shrink; with no data at all it stays null, which WriteBuffer
        // tolerates.
        instance->byteSize = (byteCount + 15) / 16 * 16;
        instance->buffer = MakeBuffer(device_.Get(), instance->byteSize,
                                      {.Usage = D3D11_USAGE_DYNAMIC,
                                       .BindFlags = D3D11_BIND_CONSTANT_BUFFER,
                                       .CPUAccessFlags = D3D11_CPU_ACCESS_WRITE});
    }
    // Discarding hands out fresh memory, so draws already queued keep their old constants and the
    // CPU need not wait for them.
    WriteBuffer(instance->buffer.Get(), D3D11_MAP_WRITE_DISCARD, constants.data.data(), byteCount);
    return instance->buffer.Get();
}

}  // namespace Pelora
