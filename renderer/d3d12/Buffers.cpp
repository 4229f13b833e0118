/*
 * Makes GPU buffers and fills them from CPU memory or from another buffer. Each buffer records its
 * copies in a command context of its own, under its upload mutex. Both ways of filling open that
 * context first and then meet in CopyIntoBuffer, which records the copy and submits it within
 * WithFrame.
 */
#include "renderer/d3d12/Renderer_D3D12.h"

#include <cstring>

namespace Pelora {

bool Renderer_D3D12::CreateBuffer(const ResourceDescription::Buffer& description, GpuBuffer& buffer) {
    auto instance = MakeUnique<BufferInstance>();
    if (!instance) return false;
    instance->byteSize = description.byteSize;
    instance->resource = Direct3D12::MakeBuffer(device_.Get(), D3D12_HEAP_TYPE_DEFAULT, description.byteSize);
    return instance->resource && instance->uploadContext.Create(device_.Get(), queue_.Get()) &&
           AddInstance(buffer, std::move(instance));
}

bool Renderer_D3D12::CopyBuffer(GpuBuffer& destination, GpuBuffer& source, uint32_t byteCount) {
    auto* to = Find<BufferInstance>(&destination);
    const auto* from = Find<BufferInstance>(&source);
    // Both sides are copied from offset 0, so the smaller buffer sets the limit: between 256 and
    // 64 bytes, 64 passes and 65 is refused. A buffer cannot be its own source, as it would have
    // to be in both copy states at once.
    if (!to || !from || to == from || byteCount > std::min(to->byteSize, from->byteSize)) return false;
    std::lock_guard hold(to->uploadMutex);
    ID3D12Resource* origin = from->resource.Get();
    const auto prepare = [&] { to->uploadContext.Transition(origin, D3D12_RESOURCE_STATE_COPY_SOURCE); };
    // The context has to be open before the transition, which records a barrier into its list.
    return to->uploadContext.Open() && GuardQuietly(prepare) && CopyIntoBuffer(*to, origin, byteCount);
}

bool Renderer_D3D12::UploadBuffer(GpuBuffer& buffer, const void* data, size_t byteCount) {
    auto* instance = Find<BufferInstance>(&buffer);
    if (!instance || byteCount > instance->byteSize) return false;
    std::lock_guard hold(instance->uploadMutex);
    // Opening waits until the previous upload has been read.
    if (!instance->upload.Ensure(device_.Get(), instance->byteSize) || !instance->uploadContext.Open())
        return false;
    std::memcpy(instance->upload.Bytes(), data, byteCount);
    return CopyIntoBuffer(*instance, instance->upload.Buffer(), byteCount);
}

// Records into the destination's open context, and submits it.
bool Renderer_D3D12::CopyIntoBuffer(BufferInstance& destination, ID3D12Resource* source, size_t byteCount) {
    ID3D12Resource* target = destination.resource.Get();
    Direct3D12::CommandContext& context = destination.uploadContext;
    const bool isSubmitted = WithFrame([&] {
        // What has been recorded with the old contents must reach the queue first.
        if (frame_->Uses(target)) frame_->Submit();
        // This also makes the context hold the target until the copy has been waited for.
        context.Transition(target, D3D12_RESOURCE_STATE_COPY_DEST);
        context.Open()->CopyBufferRegion(target, 0, source, 0, byteCount);
        return context.Submit();
    });
    // A failed submission leaves the flag as it was.
    if (isSubmitted) destination.isDirty = false;
    return isSubmitted;
}

}  // namespace Pelora
