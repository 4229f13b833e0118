#include "tests/standins/validation/Direct3D11Rules.h"

#include "tests/standins/validation/Direct3D11Formats.h"

#include <bit>
#include <map>

namespace Pelora::Testing::Direct3D11Rules {
namespace {

using namespace Direct3D11Formats;

constexpr UINT kInputBindings = D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER |
                                D3D11_BIND_CONSTANT_BUFFER | D3D11_BIND_SHADER_RESOURCE;
constexpr UINT kOutputBindings = D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                                 D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_STREAM_OUTPUT;
constexpr UINT kSharingFlags =
    D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX | D3D11_RESOURCE_MISC_SHARED_NTHANDLE;
constexpr UINT kMipGenerationBindings = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;

const std::map<Rule, RuleInfo> kRules = {
    {Rule::CpuWriteUsage, {"CPU write access needs dynamic or staging usage and no output binding", true}},
    {Rule::CpuReadUsage, {"CPU read access needs staging usage and no binding", true}},
    {Rule::ImmutableContent,
     {"an immutable resource needs initial data, no CPU access and input bindings only", true}},
    {Rule::DynamicAccess, {"a dynamic resource needs CPU write access and input bindings only", true}},
    {Rule::DynamicBinding, {"a bound dynamic texture has one mip level and one array slice", true}},
    {Rule::DynamicShape, {"a dynamic texture has one mip level, one array slice and one sample", false}},
    {Rule::StagingBinding, {"a staging resource cannot be bound to the pipeline", false}},
    {Rule::StagingAccess, {"a staging resource needs CPU access", false}},
    {Rule::CpuAccessMisc, {"a resource with CPU access cannot be shared, generate mips or be tiled", true}},
    {Rule::CpuAccessOtherMisc, {"a resource with CPU access takes no misc flag", false}},
    {Rule::ConstantBufferAlone, {"a constant buffer takes no other binding", true}},
    {Rule::GeneratedMipsBinding,
     {"generated mips need a texture bound as render target and shader resource", true}},
    {Rule::GeneratedMipsFormat, {"the format cannot generate mips", true}},
    {Rule::SharingKinds, {"plain sharing and keyed-mutex sharing exclude each other", true}},
    {Rule::NtHandleAlone, {"sharing through NT handles needs plain or keyed-mutex sharing", false}},
    {Rule::Sharing, {"the resource cannot be shared", true}},
    {Rule::TextureSize, {"a texture is 1 to 16384 texels wide and high on a device of level 11", true}},
    {Rule::BlockSize, {"a block-compressed texture is a multiple of 4 texels wide and high", true}},
    {Rule::BlockOutput, {"a block-compressed texture is no output and generates no mips", true}},
    {Rule::MipCount, {"more mip levels than the size has", false}},
    {Rule::BufferSize, {"a buffer of no bytes", false}},
    {Rule::ConstantBufferSize, {"a constant buffer is a multiple of 16 bytes, and 64 KiB at most", true}},
    {Rule::StructuredStride, {"a structured buffer's elements are 1 to 2048 bytes", true}},
    {Rule::StructuredLayout,
     {"a structured buffer's elements are a multiple of 4 bytes and fill it exactly", false}},
    {Rule::StructuredBinding,
     {"a structured buffer is bound only as shader resource or unordered access", false}},
    {Rule::ViewBinding, {"the resource lacks the binding of the view", true}},
    {Rule::UnorderedViewBinding, {"the resource lacks the unordered-access binding", false}},
    {Rule::DepthViewBinding, {"the resource lacks the depth-stencil binding", false}},
    {Rule::ViewFormat, {"the view's format does not fit the resource's", true}},
    {Rule::ViewDimension, {"the view's dimension does not fit the resource", true}},
    {Rule::ViewRange, {"the view reaches beyond the resource's levels or slices", false}},
    {Rule::CopyOntoItself, {"a copy onto its own source", true}},
    {Rule::CopyKind, {"a copy between resources of different kinds", true}},
    {Rule::CopyExtent, {"a copy between different sizes, or beyond a resource's bounds", true}},
    {Rule::CopyLevels, {"a copy between different counts of mip levels or slices", false}},
    {Rule::CopyFormat, {"a copy between different format groups", true}},
    {Rule::CopySamples, {"a copy between different sample counts", true}},
    {Rule::CopyIntoImmutable, {"a copy into an immutable resource", true}},
    {Rule::CopyIntoDynamic, {"a copy into a dynamic resource, which the GPU cannot write", false}},
    {Rule::CopyWhileMapped, {"a copy from or into a mapped subresource", true}},
    {Rule::UpdateTarget, {"an update of an immutable, depth-stencil or multisampled resource", true}},
    {Rule::UpdateDynamic, {"an update of a dynamic resource, which is mapped instead", false}},
    {Rule::UpdateStaging, {"an update of a staging resource, which is mapped instead", false}},
    {Rule::UpdateConstantBufferBox, {"a constant buffer is updated whole, without a box", true}},
    {Rule::UpdateExtent, {"an update beyond the subresource's bounds", true}},
    {Rule::MapType, {"the map type is not allowed for the resource's usage and CPU access", true}},
    {Rule::MapWaitFlag, {"a discarding or non-overwriting map cannot be told not to wait", true}},
    {Rule::MapUnknownFlag, {"a map flag other than do-not-wait", false}},
    {Rule::MapPairing, {"a subresource mapped twice, or unmapped without being mapped", false}},
    {Rule::GenerateMipsResource,
     {"mips are generated only for a render target and shader resource made to generate them", true}},
    // Rendering is what the documentation names; that copies, updates and maps count too follows from
    // what they do.
    {Rule::RenderWithoutKeyedMutex,
     {"a device renders to or from a texture whose keyed mutex it does not hold", true}},
    {Rule::CopyWithoutKeyedMutex,
     {"a device copies, updates or maps a texture whose keyed mutex it does not hold", false}},
    {Rule::ConcurrentContext,
     {"two threads use one device context at once, without multithread protection", true}},
};

bool IsSubset(UINT flags, UINT allowed) {
    return (flags & ~allowed) == 0;
}

void JudgeAccess(const Resource& resource, bool hasInitialData, Findings& findings) {
    const UINT cpu = resource.cpuAccess;
    if ((cpu & D3D11_CPU_ACCESS_WRITE) &&
        ((resource.usage != D3D11_USAGE_DYNAMIC && resource.usage != D3D11_USAGE_STAGING) ||
         resource.Has(kOutputBindings))) {
        findings.push_back(Rule::CpuWriteUsage);
    }
    if ((cpu & D3D11_CPU_ACCESS_READ) && (resource.usage != D3D11_USAGE_STAGING || resource.bindFlags != 0))
        findings.push_back(Rule::CpuReadUsage);
    // The documentation bans every misc flag; Windows is known to let a staging cube through.
    constexpr UINT kBannedMisc = kSharingFlags | D3D11_RESOURCE_MISC_GENERATE_MIPS |
                                 D3D11_RESOURCE_MISC_GDI_COMPATIBLE | D3D11_RESOURCE_MISC_RESOURCE_CLAMP |
                                 D3D11_RESOURCE_MISC_HW_PROTECTED | D3D11_RESOURCE_MISC_TILED;
    if (cpu != 0 && (resource.miscFlags & kBannedMisc)) findings.push_back(Rule::CpuAccessMisc);
    if (cpu != 0 && !IsSubset(resource.miscFlags, kBannedMisc | D3D11_RESOURCE_MISC_TEXTURECUBE))
        findings.push_back(Rule::CpuAccessOtherMisc);

    switch (resource.usage) {
    case D3D11_USAGE_IMMUTABLE:
        if (!hasInitialData || cpu != 0 || !IsSubset(resource.bindFlags, kInputBindings))
            findings.push_back(Rule::ImmutableContent);
        break;
    case D3D11_USAGE_DYNAMIC:
        if (cpu != D3D11_CPU_ACCESS_WRITE || !IsSubset(resource.bindFlags, kInputBindings))
            findings.push_back(Rule::DynamicAccess);
        break;
    case D3D11_USAGE_STAGING:
        if (resource.bindFlags != 0) findings.push_back(Rule::StagingBinding);
        if (cpu == 0) findings.push_back(Rule::StagingAccess);
        break;
    default: break;
    }
}

void JudgeSharing(const Resource& resource, Findings& findings) {
    const UINT misc = resource.miscFlags;
    if (!(misc & kSharingFlags)) return;
    if ((misc & D3D11_RESOURCE_MISC_SHARED) && (misc & D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX))
        findings.push_back(Rule::SharingKinds);
    if (!(misc & (D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX)))
        findings.push_back(Rule::NtHandleAlone);

    constexpr UINT kShareableBindings = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET |
                                        D3D11_BIND_UNORDERED_ACCESS | D3D11_BIND_DECODER;
    constexpr UINT kShareableMisc =
        kSharingFlags | D3D11_RESOURCE_MISC_GDI_COMPATIBLE | D3D11_RESOURCE_MISC_GENERATE_MIPS |
        D3D11_RESOURCE_MISC_RESTRICTED_CONTENT | D3D11_RESOURCE_MISC_RESTRICT_SHARED_RESOURCE |
        D3D11_RESOURCE_MISC_RESTRICT_SHARED_RESOURCE_DRIVER;
    const bool isShareable =
        resource.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D && resource.usage == D3D11_USAGE_DEFAULT &&
        IsSubset(resource.bindFlags, kShareableBindings) && IsSubset(misc, kShareableMisc) &&
        resource.samples.Count == 1 && CanShare(resource.format);
    if (!isShareable) findings.push_back(Rule::Sharing);
}

void JudgeTexture(const Resource& texture, Findings& findings) {
    if (texture.usage == D3D11_USAGE_DYNAMIC) {
        const bool isSingle = texture.mipLevels == 1 && texture.arraySize == 1;
        if (texture.bindFlags != 0 && !isSingle) findings.push_back(Rule::DynamicBinding);
        if (!isSingle || texture.samples.Count != 1) findings.push_back(Rule::DynamicShape);
    }
    const bool generatesMips = texture.miscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS;
    if (generatesMips && (texture.bindFlags & kMipGenerationBindings) != kMipGenerationBindings)
        findings.push_back(Rule::GeneratedMipsBinding);
    if (generatesMips && !CanGenerateMips(texture.format)) findings.push_back(Rule::GeneratedMipsFormat);
    constexpr UINT kLargest = D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    if (texture.width == 0 || texture.height == 0 || texture.width > kLargest || texture.height > kLargest)
        findings.push_back(Rule::TextureSize);
    if (IsBlockCompressed(texture.format)) {
        if (texture.width % 4 != 0 || texture.height % 4 != 0) findings.push_back(Rule::BlockSize);
        if (texture.Has(kOutputBindings) || generatesMips) findings.push_back(Rule::BlockOutput);
    }
    if (texture.mipLevels > texture.CountLevels()) findings.push_back(Rule::MipCount);
}

void JudgeBuffer(const Resource& buffer, Findings& findings) {
    if (buffer.width == 0) findings.push_back(Rule::BufferSize);
    if (buffer.Has(D3D11_BIND_CONSTANT_BUFFER)) {
        if (buffer.bindFlags != D3D11_BIND_CONSTANT_BUFFER) findings.push_back(Rule::ConstantBufferAlone);
        if (buffer.width % 16 != 0 || buffer.width > D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16)
            findings.push_back(Rule::ConstantBufferSize);
    }
    if (!(buffer.miscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)) return;
    const UINT stride = buffer.structureStride;
    if (stride == 0 || stride > 2048) {
        findings.push_back(Rule::StructuredStride);
    } else if (stride % 4 != 0 || buffer.width % stride != 0) {
        findings.push_back(Rule::StructuredLayout);
    }
    if (!IsSubset(buffer.bindFlags, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS))
        findings.push_back(Rule::StructuredBinding);
}

// Of a Texture2D, in the enumeration of the view's kind; the plain and the array form.
std::pair<UINT, UINT> FindTextureDimensions(ViewKind kind, bool isMultisampled) {
    switch (kind) {
    case ViewKind::ShaderResource:
        return isMultisampled
                   ? std::pair{D3D11_SRV_DIMENSION_TEXTURE2DMS, D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY}
                   : std::pair{D3D11_SRV_DIMENSION_TEXTURE2D, D3D11_SRV_DIMENSION_TEXTURE2DARRAY};
    case ViewKind::RenderTarget:
        return isMultisampled
                   ? std::pair{D3D11_RTV_DIMENSION_TEXTURE2DMS, D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY}
                   : std::pair{D3D11_RTV_DIMENSION_TEXTURE2D, D3D11_RTV_DIMENSION_TEXTURE2DARRAY};
    case ViewKind::UnorderedAccess:
        return {D3D11_UAV_DIMENSION_TEXTURE2D, D3D11_UAV_DIMENSION_TEXTURE2DARRAY};
    case ViewKind::DepthStencil:
        return isMultisampled
                   ? std::pair{D3D11_DSV_DIMENSION_TEXTURE2DMS, D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY}
                   : std::pair{D3D11_DSV_DIMENSION_TEXTURE2D, D3D11_DSV_DIMENSION_TEXTURE2DARRAY};
    }
    return {};
}

// A buffer takes no depth-stencil view.
std::optional<UINT> FindBufferDimension(ViewKind kind) {
    switch (kind) {
    case ViewKind::ShaderResource: return D3D11_SRV_DIMENSION_BUFFER;
    case ViewKind::RenderTarget: return D3D11_RTV_DIMENSION_BUFFER;
    case ViewKind::UnorderedAccess: return D3D11_UAV_DIMENSION_BUFFER;
    case ViewKind::DepthStencil: break;
    }
    return std::nullopt;
}

// The other formats of a depth format's group are read through shader-resource views.
bool FitsViewKind(ViewKind kind, DXGI_FORMAT format) {
    return kind != ViewKind::DepthStencil || IsDepthStencil(format);
}

void JudgeViewDescription(const Resource& resource, const View& view, Findings& findings) {
    const bool isStructured = resource.miscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    if (resource.IsBuffer()) {
        const bool isDimensionRight =
            view.dimension == FindBufferDimension(view.kind) ||
            (view.kind == ViewKind::ShaderResource && view.dimension == D3D11_SRV_DIMENSION_BUFFEREX);
        if (!isDimensionRight) findings.push_back(Rule::ViewDimension);
        if (isStructured != (view.format == DXGI_FORMAT_UNKNOWN)) findings.push_back(Rule::ViewFormat);
        return;
    }
    const auto [plain, array] = FindTextureDimensions(view.kind, resource.samples.Count > 1);
    if (view.dimension != plain && view.dimension != array) findings.push_back(Rule::ViewDimension);
    const DXGI_FORMAT format = view.format == DXGI_FORMAT_UNKNOWN ? resource.format : view.format;
    if ((view.format != DXGI_FORMAT_UNKNOWN && !CanView(resource.format, view.format)) ||
        !FitsViewKind(view.kind, format)) {
        findings.push_back(Rule::ViewFormat);
    }
    const UINT levels = resource.CountLevels();
    const UINT lastLevel = view.levelCount == UINT(-1) ? levels : view.firstLevel + view.levelCount;
    const UINT lastSlice = view.dimension == array ? view.firstSlice + view.sliceCount : 1;
    if (view.firstLevel >= levels || lastLevel > levels || lastSlice > resource.arraySize)
        findings.push_back(Rule::ViewRange);
}

bool IsInside(const D3D11_BOX& box, UINT width, UINT height) {
    return box.left <= box.right && box.top <= box.bottom && box.front <= box.back && box.right <= width &&
           box.bottom <= height && box.back <= 1;
}

bool IsEmpty(const D3D11_BOX& box) {
    return box.left >= box.right || box.top >= box.bottom || box.front >= box.back;
}

void JudgeRegion(const Resource& destination, const Resource& source, bool isSameResource,
                 const CopyRegion& region, Findings& findings) {
    if (isSameResource && region.destinationSubresource == region.sourceSubresource)
        findings.push_back(Rule::CopyOntoItself);
    if (region.destinationSubresource >= destination.CountSubresources() ||
        region.sourceSubresource >= source.CountSubresources()) {
        findings.push_back(Rule::CopyExtent);
        return;
    }
    const UINT sourceLevel = region.sourceSubresource % source.CountLevels();
    const UINT destinationLevel = region.destinationSubresource % destination.CountLevels();
    const D3D11_BOX whole = {0, 0, 0, source.WidthOf(sourceLevel), source.HeightOf(sourceLevel), 1};
    const D3D11_BOX box = region.box.value_or(whole);
    if (IsEmpty(box)) return;
    const D3D11_BOX placed = {region.x,
                              region.y,
                              region.z,
                              region.x + box.right - box.left,
                              region.y + box.bottom - box.top,
                              region.z + box.back - box.front};
    if (!IsInside(box, source.WidthOf(sourceLevel), source.HeightOf(sourceLevel)) ||
        !IsInside(placed, destination.WidthOf(destinationLevel), destination.HeightOf(destinationLevel))) {
        findings.push_back(Rule::CopyExtent);
    }
}

}  // namespace

const RuleInfo& Describe(Rule rule) {
    return kRules.at(rule);
}

Resource Resource::From(const D3D11_TEXTURE2D_DESC& description) {
    return {D3D11_RESOURCE_DIMENSION_TEXTURE2D,
            description.Width,
            description.Height,
            description.MipLevels,
            description.ArraySize,
            description.Format,
            description.SampleDesc,
            description.Usage,
            description.BindFlags,
            description.CPUAccessFlags,
            description.MiscFlags};
}

Resource Resource::From(const D3D11_BUFFER_DESC& description) {
    return {.dimension = D3D11_RESOURCE_DIMENSION_BUFFER,
            .width = description.ByteWidth,
            .usage = description.Usage,
            .bindFlags = description.BindFlags,
            .cpuAccess = description.CPUAccessFlags,
            .miscFlags = description.MiscFlags,
            .structureStride = description.StructureByteStride};
}

Resource Resource::Of(ID3D11Resource* resource) {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    if (dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        D3D11_TEXTURE2D_DESC description;
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&description);
        return From(description);
    }
    if (dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        D3D11_BUFFER_DESC description;
        static_cast<ID3D11Buffer*>(resource)->GetDesc(&description);
        return From(description);
    }
    return {.dimension = dimension};
}

UINT Resource::CountLevels() const {
    if (IsBuffer()) return 1;
    const UINT fullChain = std::bit_width(std::max(width, height));
    return mipLevels == 0 ? fullChain : std::min(mipLevels, fullChain);
}

void JudgeCreation(const Resource& resource, bool hasInitialData, Findings& findings) {
    JudgeAccess(resource, hasInitialData, findings);
    JudgeSharing(resource, findings);
    if (resource.IsBuffer()) {
        JudgeBuffer(resource, findings);
    } else {
        JudgeTexture(resource, findings);
    }
}

void JudgeView(const Resource& resource, ViewKind kind, const std::optional<View>& view, Findings& findings) {
    switch (kind) {
    case ViewKind::ShaderResource:
        if (!resource.Has(D3D11_BIND_SHADER_RESOURCE)) findings.push_back(Rule::ViewBinding);
        break;
    case ViewKind::RenderTarget:
        if (!resource.Has(D3D11_BIND_RENDER_TARGET)) findings.push_back(Rule::ViewBinding);
        break;
    case ViewKind::UnorderedAccess:
        if (!resource.Has(D3D11_BIND_UNORDERED_ACCESS)) findings.push_back(Rule::UnorderedViewBinding);
        break;
    case ViewKind::DepthStencil:
        if (!resource.Has(D3D11_BIND_DEPTH_STENCIL)) findings.push_back(Rule::DepthViewBinding);
        break;
    }
    if (view) {
        JudgeViewDescription(resource, *view, findings);
    } else if (IsTypeless(resource.format) || !FitsViewKind(kind, resource.format)) {
        findings.push_back(Rule::ViewFormat);  // the resource's own format cannot be viewed
    }
}

void JudgeCopy(const Resource& destination, const Resource& source, bool isSameResource,
               const std::optional<CopyRegion>& region, Findings& findings) {
    if (destination.usage == D3D11_USAGE_IMMUTABLE) findings.push_back(Rule::CopyIntoImmutable);
    if (destination.usage == D3D11_USAGE_DYNAMIC) findings.push_back(Rule::CopyIntoDynamic);
    if (destination.dimension != source.dimension) {
        findings.push_back(Rule::CopyKind);
        return;
    }
    if (!destination.IsBuffer() && !CanCopy(destination.format, source.format))
        findings.push_back(Rule::CopyFormat);
    if (destination.samples.Count != source.samples.Count ||
        destination.samples.Quality != source.samples.Quality) {
        findings.push_back(Rule::CopySamples);
    }
    if (region) {
        JudgeRegion(destination, source, isSameResource, *region, findings);
        return;
    }
    if (isSameResource) findings.push_back(Rule::CopyOntoItself);
    if (destination.width != source.width || destination.height != source.height)
        findings.push_back(Rule::CopyExtent);
    if (destination.CountLevels() != source.CountLevels() || destination.arraySize != source.arraySize)
        findings.push_back(Rule::CopyLevels);
}

void JudgeUpdate(const Resource& destination, UINT subresource, const D3D11_BOX* box, Findings& findings) {
    if (destination.usage == D3D11_USAGE_IMMUTABLE || destination.Has(D3D11_BIND_DEPTH_STENCIL) ||
        destination.samples.Count > 1) {
        findings.push_back(Rule::UpdateTarget);
    }
    if (destination.usage == D3D11_USAGE_DYNAMIC) findings.push_back(Rule::UpdateDynamic);
    if (destination.usage == D3D11_USAGE_STAGING) findings.push_back(Rule::UpdateStaging);
    if (box && destination.Has(D3D11_BIND_CONSTANT_BUFFER)) findings.push_back(Rule::UpdateConstantBufferBox);
    if (subresource >= destination.CountSubresources()) {
        findings.push_back(Rule::UpdateExtent);
        return;
    }
    const UINT level = subresource % destination.CountLevels();
    if (box && !IsEmpty(*box) && !IsInside(*box, destination.WidthOf(level), destination.HeightOf(level)))
        findings.push_back(Rule::UpdateExtent);
}

void JudgeMap(const Resource& resource, D3D11_MAP type, UINT flags, Findings& findings) {
    const UINT cpu = resource.cpuAccess;
    bool isAllowed = false;
    switch (resource.usage) {
    case D3D11_USAGE_DYNAMIC:
        // Not overwriting needs a capability for constant buffers and buffers with views, and is
        // never allowed for textures; the device that is modelled lacks that capability.
        isAllowed = type == D3D11_MAP_WRITE_DISCARD ||
                    (type == D3D11_MAP_WRITE_NO_OVERWRITE && resource.IsBuffer() &&
                     IsSubset(resource.bindFlags, D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER));
        break;
    case D3D11_USAGE_STAGING:
        isAllowed = (type == D3D11_MAP_READ && (cpu & D3D11_CPU_ACCESS_READ)) ||
                    (type == D3D11_MAP_WRITE && (cpu & D3D11_CPU_ACCESS_WRITE)) ||
                    (type == D3D11_MAP_READ_WRITE && cpu == (D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE));
        break;
    default: break;
    }
    if (!isAllowed) findings.push_back(Rule::MapType);
    const bool neverWaits = type == D3D11_MAP_WRITE_DISCARD || type == D3D11_MAP_WRITE_NO_OVERWRITE;
    if (neverWaits && (flags & D3D11_MAP_FLAG_DO_NOT_WAIT)) findings.push_back(Rule::MapWaitFlag);
    if (!IsSubset(flags, D3D11_MAP_FLAG_DO_NOT_WAIT)) findings.push_back(Rule::MapUnknownFlag);
}

void JudgeMipGeneration(const Resource& resource, Findings& findings) {
    const bool isMadeFor = (resource.bindFlags & kMipGenerationBindings) == kMipGenerationBindings &&
                           (resource.miscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS);
    if (!isMadeFor) findings.push_back(Rule::GenerateMipsResource);
}

}  // namespace Pelora::Testing::Direct3D11Rules
