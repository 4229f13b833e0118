/*
 * Creates textures with their views and moves pixels between memory, the GPU and other devices.
 * CreateTexture registers an instance, which the other methods find again. Flags and usage choose
 * the way in: a direct map, UpdateSubresource, or a staging copy followed by CopyResource. Reading
 * maps the texture itself if it is CPU readable and otherwise goes through a ring of staging
 * copies; either way UnmapTexture has to follow a successful MapTexture. Work on a texture with a
 * keyed mutex is wrapped in KeyedMutex::Scope where a copy is queued.
 */
#include "renderer/CopyRows.h"
#include "renderer/d3d11/Renderer_D3D11.h"

namespace Pelora {
namespace {

using namespace TextureFlags;
using Direct3D11::KeyedMutex;

// Of blocks, for a block-compressed texture.
uint32_t CountRows(const GpuTexture& texture) {
    // Blocks are four pixels high and a partial one still takes a full row, so the division rounds
    // up: a height of 10 gives 13 / 4 = 3 rows, a height of 8 gives 2.
    return IsBlockCompressed(texture.format) ? (texture.height + 3) / 4 : texture.height;
}

bool WriteRows(ID3D11DeviceContext* context, ID3D11Texture2D* target, D3D11_MAP mapping,
               const GpuTexture& texture, const void* data, int32_t rowCount, int32_t rowPitch) {
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (FAILED(context->Map(target, 0, mapping, 0, &mapped))) return false;
    // The driver chooses the pitch of the mapped memory, which can be wider than that of the data,
    // so both pitches are passed on.
    CopyRows(mapped.pData, mapped.RowPitch, CountRows(texture), data, rowPitch, rowCount);
    context->Unmap(target, 0);
    return true;
}

// On success the texture is left mapped and the caller has to unmap it. On failure rowPitch is not
// changed.
const void* MapForReading(ID3D11DeviceContext* context, ID3D11Texture2D* texture, bool wait,
                          int32_t& rowPitch) {
    D3D11_MAPPED_SUBRESOURCE mapped;
    // Without waiting, Map fails while the GPU is still busy with the texture, and the caller sees
    // the same null as for a real error.
    if (FAILED(context->Map(texture, 0, D3D11_MAP_READ, wait ? 0 : D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped))) {
        return nullptr;
    }
    rowPitch = static_cast<int32_t>(mapped.RowPitch);
    return mapped.pData;
}

}  // namespace

bool Renderer_D3D11::CreateTexture(GpuTexture& texture) {
    // Calling this again for the same renderer is harmless and keeps the existing instance.
    if (texture.FindInstance(*this)) return true;
    auto instance = MakeUnique<TextureInstance>();
    if (!instance) return false;
    instance->texture = ObtainNativeTexture(texture);
    if (!instance->texture) return false;

    D3D11_TEXTURE2D_DESC& description = instance->description;
    // Asked of the texture itself, since an adopted or opened one was not described here. It also
    // gives the true mip count where 0 was requested: 256 by 256 pixels yield 9 levels.
    instance->texture->GetDesc(&description);
    if (texture.nativeObject)
        texture.DescribeNative(description.Width, description.Height, description.Format);
    if (UsesKeyedMutexes() && texture.HasFlag(kShared))
        instance->keyedMutex.Attach(QueryAs<IDXGIKeyedMutex>(instance->texture));
    // Registering comes last, after the mutex is attached and the views exist, so other threads
    // cannot find a half-made instance. If a view fails, the instance is destroyed on return.
    return CreateViews(*instance) && AddInstance(texture, std::move(instance));
}

// Tries three sources in order: the native object supplied with the texture, the shared texture
// another renderer has already made, and a new one. The first renderer to need a shared texture
// thus creates it, and later ones open it.
ComPtr<ID3D11Texture2D> Renderer_D3D11::ObtainNativeTexture(GpuTexture& texture) {
    if (texture.nativeObject) return QueryAs<ID3D11Texture2D>(texture.nativeObject);
    if (const GpuResource::Holder original = texture.FirstInstance(); original && texture.HasFlag(kShared)) {
        // An original made by another kind of renderer is not opened; the null result makes
        // CreateTexture fail.
        const bool canOpen = original.renderer->Kind() == RendererKind::Direct3D11;
        return canOpen ? OpenSharedTexture(original.instance->GetNativeObject()) : nullptr;
    }
    const D3D11_TEXTURE2D_DESC description = DescribeTexture(texture);
    ComPtr<ID3D11Texture2D> created;
    // The result code is not needed: on failure created stays null, which CreateTexture checks.
    device_->CreateTexture2D(&description, nullptr, &created);
    return created;
}

ComPtr<ID3D11Texture2D> Renderer_D3D11::OpenSharedTexture(IUnknown* original) {
    ComPtr<ID3D11Texture2D> opened;
    // The two kinds of handle are not interchangeable: OpenSharedResource1 takes NT handles,
    // OpenSharedResource the older ones. The test matches the one in DescribeTexture that chose
    // the sharing flags.
    if (device1_) {
        if (const UniqueHandle handle = ShareDirect3D11Texture(original)) {
            device1_->OpenSharedResource1(handle.get(), IID_PPV_ARGS(opened.GetAddressOf()));
        }
    } else if (const auto resource = QueryAs<IDXGIResource>(original)) {
        HANDLE name = nullptr;  // not a kernel handle, and never closed
        if (SUCCEEDED(resource->GetSharedHandle(&name))) {
            device_->OpenSharedResource(name, IID_PPV_ARGS(opened.GetAddressOf()));
        }
    }
    return opened;
}

D3D11_TEXTURE2D_DESC Renderer_D3D11::DescribeTexture(const GpuTexture& texture) const {
    D3D11_TEXTURE2D_DESC description = {.Width = texture.width,
                                        .Height = texture.height,
                                        .MipLevels = 1,
                                        .ArraySize = 1,
                                        .Format = ToDxgiFormat(texture.format, texture.HasFlag(kSrgb)),
                                        .SampleDesc = {.Count = 1}};
    // A staging texture may not have bind flags, so a CPU readable one starts with none.
    if (!texture.HasFlag(kCpuReadable)) description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    if (texture.HasFlag(kUnorderedAccess)) description.BindFlags |= D3D11_BIND_UNORDERED_ACCESS;

    // A dynamic texture cannot be shared, so a shared one keeps default usage and UpdateTexture
    // fills it through a staging copy.
    if (texture.HasFlag(kCpuWritable) && !texture.HasFlag(kShared)) {
        description.Usage = D3D11_USAGE_DYNAMIC;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    } else if (texture.HasFlag(kRenderTarget)) {
        description.BindFlags |= D3D11_BIND_RENDER_TARGET;
        if (texture.HasFlag(kMipChain)) {
            // Zero asks for the full chain down to one pixel. Generating mips needs both the
            // shader resource and the render target binding.
            description.MipLevels = 0;
            description.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
        }
    }

    if (texture.HasFlag(kShared)) {
        // The keyed and the plain sharing flag exclude each other, so exactly one is added. They
        // are or-ed in to keep a mip generation flag set above.
        const bool isKeyed = device1_ && UsesKeyedMutexes() && !texture.HasFlag(kNoKeyedMutex);
        description.MiscFlags |= isKeyed ? D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX : D3D11_RESOURCE_MISC_SHARED;
        if (device1_) description.MiscFlags |= D3D11_RESOURCE_MISC_SHARED_NTHANDLE;
    } else if (texture.HasFlag(kCpuReadable)) {
        description.Usage = D3D11_USAGE_STAGING;
        description.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    }
    return description;
}

bool Renderer_D3D11::CreateViews(TextureInstance& instance) {
    ID3D11Texture2D* texture = instance.texture.Get();
    // The views are given a typed format, because an adopted texture may have a typeless one.
    const DXGI_FORMAT format = ResolveTypeless(instance.description.Format);
    // A view is attempted only if the texture was made with its binding; otherwise its pointer
    // stays null and counts as success.
    const auto lacks = [&](UINT binding) { return (instance.description.BindFlags & binding) == 0; };

    D3D11_SHADER_RESOURCE_VIEW_DESC shaderView = {format, D3D11_SRV_DIMENSION_TEXTURE2D};
    // The shader sees the whole mip chain, while the target and unordered views address level 0.
    shaderView.Texture2D.MipLevels = instance.description.MipLevels;
    const D3D11_RENDER_TARGET_VIEW_DESC targetView = {format, D3D11_RTV_DIMENSION_TEXTURE2D};
    const D3D11_UNORDERED_ACCESS_VIEW_DESC unorderedView = {format, D3D11_UAV_DIMENSION_TEXTURE2D};
    return (lacks(D3D11_BIND_SHADER_RESOURCE) ||
            SUCCEEDED(device_->CreateShaderResourceView(texture, &shaderView, &instance.shaderView))) &&
           (lacks(D3D11_BIND_RENDER_TARGET) ||
            SUCCEEDED(device_->CreateRenderTargetView(texture, &targetView, &instance.targetView))) &&
           (lacks(D3D11_BIND_UNORDERED_ACCESS) ||
            SUCCEEDED(device_->CreateUnorderedAccessView(texture, &unorderedView, &instance.unorderedView)));
}

bool Renderer_D3D11::CreateStagingCopy(const TextureInstance& instance, UINT cpuAccess,
                                       ComPtr<ID3D11Texture2D>& copy) {
    D3D11_TEXTURE2D_DESC description = instance.description;
    description.Usage = D3D11_USAGE_STAGING;
    // Staging textures accept neither bindings nor the sharing and mip flags. Size, format and mip
    // count stay as they are, since CopyResource needs them to match.
    description.BindFlags = description.MiscFlags = 0;
    description.CPUAccessFlags = cpuAccess;
    return SUCCEEDED(device_->CreateTexture2D(&description, nullptr, &copy));
}

bool Renderer_D3D11::CopyTexture(GpuTexture& destination, GpuTexture& source) {
    auto* to = Find<TextureInstance>(&destination);
    const auto* from = Find<TextureInstance>(&source);
    if (!to || !from || !to->texture || !from->texture) return false;
    if (to->description.Usage == D3D11_USAGE_DYNAMIC) return CopyThroughMemory(*to, *from, destination);
    const KeyedMutex::Scope holdMutex(to->keyedMutex);
    // A texture without a mutex passes this test; one whose mutex could not be acquired is left
    // untouched.
    if (!holdMutex.IsGuarded()) return false;
    // CopyResource reports no errors, so the true below means that the copy was queued, not that
    // it has finished.
    context_->CopyResource(to->texture.Get(), from->texture.Get());
    to->isDirty = false;
    return true;
}

// The GPU cannot write a dynamic texture, so the pixels come back to memory and are mapped in.
bool Renderer_D3D11::CopyThroughMemory(TextureInstance& to, const TextureInstance& from,
                                       const GpuTexture& destination) {
    ComPtr<ID3D11Texture2D> copy;
    if (!CreateStagingCopy(from, D3D11_CPU_ACCESS_READ, copy)) return false;
    context_->CopyResource(copy.Get(), from.texture.Get());
    int32_t rowPitch = 0;
    // Waits until the GPU has carried out the copy queued just above, which stalls the calling
    // thread.
    const void* pixels = MapForReading(context_.Get(), copy.Get(), true, rowPitch);
    if (!pixels) return false;
    const int32_t rowCount = static_cast<int32_t>(CountRows(destination));
    // Discarding is right because the whole level is rewritten, and it spares a wait for draws
    // that still read the old contents.
    const bool isWritten = WriteRows(context_.Get(), to.texture.Get(), D3D11_MAP_WRITE_DISCARD, destination,
                                     pixels, rowCount, rowPitch);
    context_->Unmap(copy.Get(), 0);
    // A failed write leaves the destination marked dirty, as its contents are still the old ones.
    to.isDirty = !isWritten;
    return isWritten;
}

bool Renderer_D3D11::UpdateTexture(GpuTexture& texture, const void* data, TextureFormat, int32_t,
                                   int32_t rowCount, int32_t rowPitch) {
    auto* instance = Find<TextureInstance>(&texture);
    if (!instance) return false;
    instance->isDirty = false;
    if (!data) {
        if (instance->description.MipLevels > 1) context_->GenerateMips(instance->shaderView.Get());
        return false;
    }
    if (!texture.HasFlag(kCpuWritable)) {
        // The right, bottom and back edges are exclusive, so a back of 1 means one slice; with 0
        // the box would be empty and nothing would be written.
        const D3D11_BOX whole = {0, 0, 0, texture.width, texture.height, 1};
        context_->UpdateSubresource(instance->texture.Get(), 0, &whole, data, rowPitch,
                                    static_cast<UINT>(rowCount) * static_cast<UINT>(rowPitch));
        return true;
    }
    if (texture.HasFlag(kShared)) return UploadThroughCopy(texture, data, rowCount, rowPitch);
    return WriteRows(context_.Get(), instance->texture.Get(), D3D11_MAP_WRITE_DISCARD, texture, data,
                     rowCount, rowPitch);
}

// A shared texture cannot be mapped.
bool Renderer_D3D11::UploadThroughCopy(GpuTexture& texture, const void* data, int32_t rowCount,
                                       int32_t rowPitch) {
    TextureInstance& instance = *Find<TextureInstance>(&texture);
    ComPtr<ID3D11Texture2D>& copy = instance.uploadCopy;
    // Made on the first upload and kept in the instance for later ones.
    if (!copy && !CreateStagingCopy(instance, D3D11_CPU_ACCESS_WRITE, copy)) return false;
    // Discarding is not available for staging textures, so the map may wait until the GPU has
    // finished with the previous upload.
    if (!WriteRows(context_.Get(), copy.Get(), D3D11_MAP_WRITE, texture, data, rowCount, rowPitch))
        return false;
    // Acquired only after the rows are written, so the other device is kept out just while the
    // copy is queued.
    const KeyedMutex::Scope holdMutex(instance.keyedMutex);
    if (!holdMutex.IsGuarded()) return false;
    context_->CopyResource(instance.texture.Get(), copy.Get());
    return true;
}

const void* Renderer_D3D11::MapTexture(GpuTexture& texture, int32_t& rowPitch, int32_t latency) {
    auto* instance = Find<TextureInstance>(&texture);
    if (!instance || !instance->texture) return nullptr;
    // A negative latency means not to wait: the result is null while the GPU is still using the
    // texture.
    if (texture.HasFlag(kCpuReadable))
        return MapForReading(context_.Get(), instance->texture.Get(), latency >= 0, rowPitch);

    auto& ring = instance->readBackRing;
    const auto makeCopy = [&](auto& copy) {
        return CreateStagingCopy(*instance, D3D11_CPU_ACCESS_READ, copy);
    };
    if (!ring.Prepare(latency, makeCopy)) return nullptr;
    {
        // The block releases the mutex before the mapping below, which may wait for the GPU and
        // would otherwise keep the other device out meanwhile.
        const KeyedMutex::Scope holdMutex(instance->keyedMutex);
        if (!holdMutex.IsGuarded()) return nullptr;
        context_->CopyResource(ring.WriteEntry().Get(), instance->texture.Get());
    }
    const auto* oldest = ring.FinishWrite();
    // Waits only when the ring is full. Until then an unfinished copy gives null, and the caller
    // can try again with a later call.
    return oldest ? MapForReading(context_.Get(), oldest->Get(), ring.IsFull(), rowPitch) : nullptr;
}

bool Renderer_D3D11::UnmapTexture(GpuTexture& texture) {
    auto* instance = Find<TextureInstance>(&texture);
    if (!instance || !instance->texture) return false;
    // The same flag test as in MapTexture, so that what was mapped there is what gets unmapped
    // here.
    if (texture.HasFlag(kCpuReadable)) {
        context_->Unmap(instance->texture.Get(), 0);
        return true;
    }
    const auto* mapped = instance->readBackRing.ReadEntry();
    if (!mapped) return false;
    context_->Unmap(mapped->Get(), 0);
    // Follows the unmap, so the entry is not handed back to the ring while it is still mapped.
    instance->readBackRing.FinishRead();
    return true;
}

void Renderer_D3D11::AddRefTextureViews(GpuTexture& texture) {
    if (auto* instance = Find<TextureInstance>(&texture)) {
        // The texture may have no target view, in which case the last entry is null.
        instance->extraReferences = {instance->shaderView.Get(), instance->texture.Get(),
                                     instance->targetView.Get()};
    }
}

void Renderer_D3D11::ReleaseTextureViews(GpuTexture& texture) {
    // Assigning an empty array drops all three references at once and does no harm if none were
    // held.
    if (auto* instance = Find<TextureInstance>(&texture)) instance->extraReferences = {};
}

}  // namespace Pelora
