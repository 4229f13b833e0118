/*
 * Gives a GpuTexture its Direct3D 12 instance and moves pixels into and out of it. CreateTexture
 * has to come first, since the other operations look the instance up and give up without one.
 * Copies are recorded under WithFrame in the frame context's open list, after the resources are
 * put into the states that the copy needs. Updates pass through an upload buffer of the instance
 * and read-backs through a ring of buffers, both laid out by the instance's footprint.
 */
#include "renderer/CopyRows.h"
#include "renderer/d3d12/Renderer_D3D12.h"

namespace Pelora {
namespace {

using namespace Direct3D12;
using namespace TextureFlags;

D3D12_RESOURCE_DESC DescribeTexture(const GpuTexture& texture) {
    D3D12_RESOURCE_DESC description = {.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D,
                                       .Width = texture.width,
                                       .Height = texture.height,
                                       .DepthOrArraySize = 1,
                                       .MipLevels = 1,
                                       .Format = ToDxgiFormat(texture.format, texture.HasFlag(kSrgb)),
                                       .SampleDesc = {.Count = 1}};
    if (texture.HasFlag(kRenderTarget)) description.Flags |= D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if (texture.HasFlag(kUnorderedAccess)) description.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    return description;
}

// The device must be the one that owns the texture. The handle belongs to the caller.
UniqueHandle ShareDirect3D12Texture(IUnknown* device, IUnknown* texture) {
    HANDLE handle = nullptr;
    const HRESULT result = QueryAs<ID3D12Device>(device)->CreateSharedHandle(
        QueryAs<ID3D12Resource>(texture).Get(), nullptr, GENERIC_ALL, nullptr, &handle);
    return UniqueHandle(SUCCEEDED(result) ? handle : nullptr);
}

D3D12_TEXTURE_COPY_LOCATION FirstLevelOf(const TextureInstance& instance) {
    return {instance.resource.Get(), D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX};
}

}  // namespace

bool Renderer_D3D12::CreateTexture(GpuTexture& texture) {
    if (texture.FindInstance(*this)) return true;
    auto instance = MakeUnique<TextureInstance>();
    if (!instance) return false;
    instance->resource = ObtainNativeTexture(texture);
    if (!instance->resource) return false;

    // Asked of the resource and not taken from DescribeTexture, because a native or opened texture
    // may have another format, mip count or set of flags.
    const D3D12_RESOURCE_DESC description = instance->resource->GetDesc();
    if (texture.nativeObject)
        texture.DescribeNative(static_cast<uint32_t>(description.Width), description.Height,
                               description.Format);
    // A target view needs a typed format, which a native texture may lack.
    instance->viewFormat = ResolveTypeless(description.Format);
    instance->mipCount = description.MipLevels;
    instance->footprint = Footprint(device_.Get(), description);
    const bool isTarget = (description.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) != 0;
    // The instance is added last, when it is complete. On any earlier failure it is simply
    // released and the texture stays without one.
    return (!isTarget || CreateTargetView(*instance)) && AddInstance(texture, std::move(instance));
}

// A native object wins over everything else. A shared texture that already has an instance is
// opened so that both devices see the same memory; one that is not shared gets memory of its own.
ComPtr<ID3D12Resource> Renderer_D3D12::ObtainNativeTexture(GpuTexture& texture) {
    if (texture.nativeObject) return QueryAs<ID3D12Resource>(texture.nativeObject);
    const bool isShared = texture.HasFlag(kShared);
    if (const GpuResource::Holder original = texture.FirstInstance(); original && isShared)
        return OpenSharedTexture(original);
    return MakeResource(device_.Get(), D3D12_HEAP_TYPE_DEFAULT, DescribeTexture(texture),
                        isShared ? D3D12_HEAP_FLAG_SHARED : D3D12_HEAP_FLAG_NONE);
}

// The handle is needed only for the opening and closes on return, as the opened resource keeps the
// memory alive by itself. Without a handle the result is null, and CreateTexture fails.
ComPtr<ID3D12Resource> Renderer_D3D12::OpenSharedTexture(const GpuResource::Holder& original) {
    IUnknown* texture = original.instance->GetNativeObject();
    const UniqueHandle handle = original.renderer->Kind() == RendererKind::Direct3D12
                                    ? ShareDirect3D12Texture(original.renderer->GetNativeDevice(), texture)
                                    : ShareDirect3D11Texture(texture);
    ComPtr<ID3D12Resource> opened;
    if (handle) device_->OpenSharedHandle(handle.get(), IID_PPV_ARGS(opened.GetAddressOf()));
    return opened;
}

bool Renderer_D3D12::CreateTargetView(TextureInstance& instance) {
    instance.targetHeap = MakeDescriptorHeap(device_.Get(), {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1});
    if (!instance.targetHeap) return false;
    // The format is given explicitly: a null description would take the resource's own, which does
    // not work for a typeless one.
    const D3D12_RENDER_TARGET_VIEW_DESC view = {instance.viewFormat, D3D12_RTV_DIMENSION_TEXTURE2D};
    device_->CreateRenderTargetView(instance.resource.Get(), &view, instance.TargetView());
    return true;
}

bool Renderer_D3D12::CopyTexture(GpuTexture& destination, GpuTexture& source) {
    auto* to = Find<TextureInstance>(&destination);
    const auto* from = Find<TextureInstance>(&source);
    // Direct3D cannot copy a resource onto itself, and one resource cannot be in both states below
    // at once.
    if (!to || !from || to == from) return false;
    return WithFrame([&] {
        CommandList* list = frame_->Open();
        if (!list) return false;
        frame_->Transition(to->resource.Get(), D3D12_RESOURCE_STATE_COPY_DEST);
        frame_->Transition(from->resource.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE);
        list->CopyResource(to->resource.Get(), from->resource.Get());
        to->isDirty = false;
        return true;
    });
}

// Format and width are ignored: rows are copied as bytes, so the data must already be in the
// texture's own format.
bool Renderer_D3D12::UpdateTexture(GpuTexture& texture, const void* data, TextureFormat, int32_t,
                                   int32_t rowCount, int32_t rowPitch) {
    auto* instance = Find<TextureInstance>(&texture);
    if (!instance || !data) return false;
    return WithFrame([&] {
        const Footprint& footprint = instance->footprint;
        UploadMemory& upload = instance->upload;
        if (!upload.Ensure(device_.Get(), footprint.ByteSize())) return false;
        if (frame_->Uses(upload.Buffer())) frame_->Finish();  // the previous pixels are yet to be read
        // Opened after the possible Finish, so that no list obtained before it is used afterwards.
        CommandList* list = frame_->Open();
        if (!list) return false;

        // The two pitches differ because Direct3D 12 wants rows in a buffer at multiples of 256
        // bytes: 100 pixels of four bytes make 400 bytes but take up 512.
        CopyRows(upload.Bytes(), footprint.RowPitch(), footprint.rowCount, data, rowPitch, rowCount);
        // A command list holds no reference to the resources it names, so the context has to keep
        // the buffer until the GPU has read it.
        frame_->Keep(upload.Buffer());
        frame_->Transition(instance->resource.Get(), D3D12_RESOURCE_STATE_COPY_DEST);
        const D3D12_TEXTURE_COPY_LOCATION to = FirstLevelOf(*instance);
        const D3D12_TEXTURE_COPY_LOCATION from = footprint.In(upload.Buffer());
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
        instance->isDirty = false;
        return true;
    });
}

// Records a copy into the ring's write entry and then maps the oldest entry, so the pixels may
// come from an earlier call. While the ring has no entry to give, the answer is null although the
// copy was recorded. On failure rowPitch is left alone.
const void* Renderer_D3D12::MapTexture(GpuTexture& texture, int32_t& rowPitch, int32_t latency) {
    auto* instance = Find<TextureInstance>(&texture);
    if (!instance) return nullptr;
    const Footprint& footprint = instance->footprint;
    const auto makeCopy = [&](ComPtr<ID3D12Resource>& copy) {
        copy = MakeBuffer(device_.Get(), D3D12_HEAP_TYPE_READBACK, footprint.ByteSize());
        return copy.Get() != nullptr;
    };
    auto& ring = instance->readBackRing;
    if (!ring.Prepare(latency, makeCopy)) return nullptr;
    void* bytes = nullptr;
    const bool isMapped = WithFrame([&] {
        CommandList* list = frame_->Open();
        if (!list) return false;
        frame_->Keep(ring.WriteEntry().Get());
        frame_->Transition(instance->resource.Get(), D3D12_RESOURCE_STATE_COPY_SOURCE);
        const D3D12_TEXTURE_COPY_LOCATION to = footprint.In(ring.WriteEntry().Get());
        const D3D12_TEXTURE_COPY_LOCATION from = FirstLevelOf(*instance);
        list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);

        const auto* oldest = ring.FinishWrite();
        // Waits only if the GPU may still be writing the entry. If that wait fails the pixels
        // cannot be relied on, so nothing is mapped.
        if (!oldest || (frame_->Uses(oldest->Get()) && !frame_->Finish())) return false;
        return SUCCEEDED((*oldest)->Map(0, nullptr, &bytes));
    });
    if (isMapped) rowPitch = static_cast<int32_t>(footprint.RowPitch());
    return isMapped ? bytes : nullptr;
}

bool Renderer_D3D12::UnmapTexture(GpuTexture& texture) {
    // An empty range says that the CPU wrote nothing. A null pointer would say that it may have
    // written the whole buffer.
    constexpr D3D12_RANGE kNothingWritten = {};
    auto* instance = Find<TextureInstance>(&texture);
    const auto* mapped = instance ? instance->readBackRing.ReadEntry() : nullptr;
    if (!mapped) return false;
    (*mapped)->Unmap(0, &kNothingWritten);
    // Comes after Unmap, because until then the entry is still the one being read.
    instance->readBackRing.FinishRead();
    return true;
}

}  // namespace Pelora
