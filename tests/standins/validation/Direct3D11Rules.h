#pragma once

// What Windows refuses of Direct3D 11, judged from the descriptions that a call passes in: never
// from what Wine answers. The device is judged as current Windows drivers are, with extended
// resource sharing.

#include <d3d11.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace Pelora::Testing::Direct3D11Rules {

enum class Rule {
    // Making resources.
    CpuWriteUsage,
    CpuReadUsage,
    ImmutableContent,
    DynamicAccess,
    DynamicBinding,
    DynamicShape,
    StagingBinding,
    StagingAccess,
    CpuAccessMisc,
    CpuAccessOtherMisc,
    ConstantBufferAlone,
    GeneratedMipsBinding,
    GeneratedMipsFormat,
    SharingKinds,
    NtHandleAlone,
    Sharing,
    TextureSize,
    BlockSize,
    BlockOutput,
    MipCount,
    BufferSize,
    ConstantBufferSize,
    StructuredStride,
    StructuredLayout,
    StructuredBinding,
    // Views.
    ViewBinding,
    UnorderedViewBinding,
    DepthViewBinding,
    ViewFormat,
    ViewDimension,
    ViewRange,
    // Copies and updates.
    CopyOntoItself,
    CopyKind,
    CopyExtent,
    CopyLevels,
    CopyFormat,
    CopySamples,
    CopyIntoImmutable,
    CopyIntoDynamic,
    CopyWhileMapped,
    UpdateTarget,
    UpdateDynamic,
    UpdateStaging,
    UpdateConstantBufferBox,
    UpdateExtent,
    // Maps.
    MapType,
    MapWaitFlag,
    MapUnknownFlag,
    MapPairing,
    GenerateMipsResource,
    // Keyed mutexes.
    RenderWithoutKeyedMutex,
    CopyWithoutKeyedMutex,
    // Threads.
    ConcurrentContext,
};

struct RuleInfo {
    const char* text;
    // Stated by the documentation outright. The others follow from several statements, come from how
    // the runtime behaves, or are where the documentation contradicts itself.
    bool isDocumented;
};

const RuleInfo& Describe(Rule rule);

using Findings = std::vector<Rule>;

// One resource, as its description says.
struct Resource {
    static Resource From(const D3D11_TEXTURE2D_DESC& description);
    static Resource From(const D3D11_BUFFER_DESC& description);
    // From what the resource was made with.
    static Resource Of(ID3D11Resource* resource);

    bool IsBuffer() const { return dimension == D3D11_RESOURCE_DIMENSION_BUFFER; }
    bool Has(UINT bind) const { return (bindFlags & bind) != 0; }
    // Of the whole chain, for a mip count of 0.
    UINT CountLevels() const;
    UINT CountSubresources() const { return CountLevels() * arraySize; }
    // Of a mip level: in texels, or in bytes for a buffer.
    UINT WidthOf(UINT level) const { return std::max(width >> level, 1u); }
    UINT HeightOf(UINT level) const { return std::max(height >> level, 1u); }

    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    UINT width = 0;  // bytes, for a buffer
    UINT height = 1;
    UINT mipLevels = 1;
    UINT arraySize = 1;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
    DXGI_SAMPLE_DESC samples = {1, 0};
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    UINT bindFlags = 0;
    UINT cpuAccess = 0;
    UINT miscFlags = 0;
    UINT structureStride = 0;
};

void JudgeCreation(const Resource& resource, bool hasInitialData, Findings& findings);

enum class ViewKind { ShaderResource, RenderTarget, UnorderedAccess, DepthStencil };

// The view's description as a shader-resource view's would be; absent for a view of the whole
// resource in its own format.
struct View {
    ViewKind kind;
    DXGI_FORMAT format;
    UINT dimension;  // of that kind's enumeration
    UINT firstLevel = 0;
    UINT levelCount = 1;  // -1 for all that follow
    UINT firstSlice = 0;
    UINT sliceCount = 1;
};

void JudgeView(const Resource& resource, ViewKind kind, const std::optional<View>& view, Findings& findings);

// A copy of a whole resource, or of one subresource's box (all of it when absent).
struct CopyRegion {
    UINT destinationSubresource;
    UINT x, y, z;
    UINT sourceSubresource;
    std::optional<D3D11_BOX> box;
};

void JudgeCopy(const Resource& destination, const Resource& source, bool isSameResource,
               const std::optional<CopyRegion>& region, Findings& findings);
void JudgeUpdate(const Resource& destination, UINT subresource, const D3D11_BOX* box, Findings& findings);
void JudgeMap(const Resource& resource, D3D11_MAP type, UINT flags, Findings& findings);
void JudgeMipGeneration(const Resource& resource, Findings& findings);

}  // namespace Pelora::Testing::Direct3D11Rules
