/*
 * Tests the checker that watches Direct3D 11 calls: wrong calls must be noticed and valid ones let
 * through. The calls go through Calls, which owns a device and some pixels, while a Breaches
 * object made beforehand gathers the findings until Take hands them over. Without such an object a
 * breach fails the running test. The wrong calls form a table for one parameterised test; the
 * other tests cover valid use, keyed mutexes between devices, padded rows, relaxed verdicts and
 * unprotected threads.
 */
#include "tests/host/EngineDevice.h"
#include "tests/standins/validation/Direct3D11Validation.h"
#include "tests/support/Wait.h"

#include <d3d10.h>
#include <d3d11_1.h>
#include <dxgi1_2.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>

namespace Pelora::Testing {
namespace {

using namespace Direct3D11Validation;
using Direct3D11Rules::Findings;

constexpr UINT kShaderResource = D3D11_BIND_SHADER_RESOURCE;
constexpr UINT kRenderTarget = D3D11_BIND_RENDER_TARGET;
constexpr UINT kWrite = D3D11_CPU_ACCESS_WRITE;
constexpr UINT kRead = D3D11_CPU_ACCESS_READ;

// The defaults describe a valid 8x8 shader resource, so a case names just the fields that matter
// to it. Designated initialisers must follow the order of the fields.
struct Texture {
    UINT width = 8;
    UINT height = 8;
    UINT mipLevels = 1;
    UINT arraySize = 1;
    DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM;
    UINT sampleCount = 1;
    D3D11_USAGE usage = D3D11_USAGE_DEFAULT;
    UINT bindFlags = kShaderResource;
    UINT cpuAccess = 0;
    UINT miscFlags = 0;

    // The values stand in the order of D3D11_TEXTURE2D_DESC, with the sample quality fixed at
    // zero.
    D3D11_TEXTURE2D_DESC Describe() const {
        return {width, height,    mipLevels, arraySize, format, {sampleCount, 0},
                usage, bindFlags, cpuAccess, miscFlags};
    }
};

constexpr Texture kDynamic = {.usage = D3D11_USAGE_DYNAMIC, .cpuAccess = kWrite};
// A staging texture may not be bound to the pipeline, so the default bind flag has to be cleared.
constexpr Texture kStaging = {.usage = D3D11_USAGE_STAGING, .bindFlags = 0, .cpuAccess = kRead};
// Bound in three ways so that DrawInto, DrawFrom and DispatchOnto can each make their view of it.
// Its format is not the default one: a copy from it needs a destination of the same format, or it
// would break the format rule as well.
constexpr Texture kKeyed = {
    .format = DXGI_FORMAT_R8G8B8A8_UNORM,
    .bindFlags = kShaderResource | kRenderTarget | D3D11_BIND_UNORDERED_ACCESS,
    .miscFlags = D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX | D3D11_RESOURCE_MISC_SHARED_NTHANDLE};

constexpr uint8_t kTouchVertex[] = {
#include "shaders/TouchVertex.inc"
};
constexpr uint8_t kTouchPixel[] = {
#include "shaders/TouchPixel.inc"
};
constexpr uint8_t kTouchCompute[] = {
#include "shaders/TouchCompute.inc"
};

// Calls on the engine's device, which the checker watches as it watches every other.
class Calls {
public:
    // The pixels are the source of Update and of initial data, read at a pitch of 64 * 4 = 256
    // bytes. That makes 65536 / 256 = 256 rows, so even a box that is too large for an 8x8 texture
    // reads within the vector.
    Calls()
        : engine_(CreateEngineDevice11()),
          device_(QueryAs<ID3D11Device>(engine_->Native())),
          pixels_(64 * 64 * 16) {
        device_->GetImmediateContext(&context_);
    }

    ID3D11Device* Device() const { return device_.Get(); }
    ID3D11DeviceContext* Context() const { return context_.Get(); }
    ComPtr<ID3D11DeviceContext1> NewerContext() const { return QueryAs<ID3D11DeviceContext1>(context_); }

    // For calls that may fail: it reports the result and expects nothing, whereas the Make below
    // records a test failure and still returns its pointer, possibly null.
    HRESULT TryMake(const Texture& texture, bool withData = false) const {
        ComPtr<ID3D11Texture2D> made;
        return Make(texture, made, withData);
    }

    ComPtr<ID3D11Texture2D> Make(const Texture& texture, bool withData = false) const {
        ComPtr<ID3D11Texture2D> made;
        EXPECT_HRESULT_SUCCEEDED(Make(texture, made, withData));
        return made;
    }

    HRESULT TryMakeBuffer(const D3D11_BUFFER_DESC& description) const {
        ComPtr<ID3D11Buffer> made;
        return device_->CreateBuffer(&description, nullptr, &made);
    }

    ComPtr<ID3D11Buffer> MakeBuffer(const D3D11_BUFFER_DESC& description) const {
        ComPtr<ID3D11Buffer> made;
        EXPECT_HRESULT_SUCCEEDED(device_->CreateBuffer(&description, nullptr, &made));
        return made;
    }

    // The texture itself is made with Make and has to be valid, so a breach can only come from the
    // view. TryDepthView works the same way.
    HRESULT TryView(const Texture& texture, const D3D11_SHADER_RESOURCE_VIEW_DESC* description) const {
        ComPtr<ID3D11ShaderResourceView> view;
        return device_->CreateShaderResourceView(Make(texture).Get(), description, &view);
    }

    ComPtr<ID3D11ShaderResourceView> View(ID3D11Resource* resource) const {
        ComPtr<ID3D11ShaderResourceView> view;
        EXPECT_HRESULT_SUCCEEDED(device_->CreateShaderResourceView(resource, nullptr, &view));
        return view;
    }

    ComPtr<ID3D11RenderTargetView> TargetView(ID3D11Resource* resource) const {
        ComPtr<ID3D11RenderTargetView> view;
        EXPECT_HRESULT_SUCCEEDED(device_->CreateRenderTargetView(resource, nullptr, &view));
        return view;
    }

    ComPtr<ID3D11UnorderedAccessView> UnorderedView(ID3D11Resource* resource) const {
        ComPtr<ID3D11UnorderedAccessView> view;
        EXPECT_HRESULT_SUCCEEDED(device_->CreateUnorderedAccessView(resource, nullptr, &view));
        return view;
    }

    // Wine does not survive a draw or a dispatch without shaders.
    void BindShaders() const {
        ComPtr<ID3D11VertexShader> vertex;
        ComPtr<ID3D11PixelShader> pixel;
        ComPtr<ID3D11ComputeShader> compute;
        EXPECT_HRESULT_SUCCEEDED(
            device_->CreateVertexShader(kTouchVertex, sizeof(kTouchVertex), nullptr, &vertex));
        EXPECT_HRESULT_SUCCEEDED(
            device_->CreatePixelShader(kTouchPixel, sizeof(kTouchPixel), nullptr, &pixel));
        EXPECT_HRESULT_SUCCEEDED(
            device_->CreateComputeShader(kTouchCompute, sizeof(kTouchCompute), nullptr, &compute));
        // ClearState drops all of these bindings, which is why each drawing helper calls
        // BindShaders again.
        context_->VSSetShader(vertex.Get(), nullptr, 0);
        context_->PSSetShader(pixel.Get(), nullptr, 0);
        context_->CSSetShader(compute.Get(), nullptr, 0);
        context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        // Covers the default 8x8 texture exactly.
        const D3D11_VIEWPORT viewport = {0, 0, 8, 8, 0, 1};
        context_->RSSetViewports(1, &viewport);
    }

    HRESULT TryDepthView(const Texture& texture, const D3D11_DEPTH_STENCIL_VIEW_DESC* description) const {
        ComPtr<ID3D11DepthStencilView> view;
        return device_->CreateDepthStencilView(Make(texture).Get(), description, &view);
    }

    HRESULT TryMap(ID3D11Resource* resource, D3D11_MAP type, UINT flags = 0) const {
        D3D11_MAPPED_SUBRESOURCE mapped;
        const HRESULT result = context_->Map(resource, 0, type, flags, &mapped);
        // Unmapped at once, because a resource left mapped would break rules in later calls. The
        // caller sees only whether the map succeeded.
        if (SUCCEEDED(result)) context_->Unmap(resource, 0);
        return result;
    }

    void Update(ID3D11Resource* resource, const D3D11_BOX* box = nullptr) const {
        context_->UpdateSubresource(resource, 0, box, pixels_.data(), 64 * 4, 0);
    }

private:
    // There is one entry of initial data, while CreateTexture2D reads one for each subresource.
    // withData therefore suits only textures of one level and one slice.
    HRESULT Make(const Texture& texture, ComPtr<ID3D11Texture2D>& made, bool withData) const {
        const D3D11_TEXTURE2D_DESC description = texture.Describe();
        const D3D11_SUBRESOURCE_DATA data = {pixels_.data(), 64 * 4};
        return device_->CreateTexture2D(&description, withData ? &data : nullptr, &made);
    }

    // Declared first because the constructor takes device_ from it, and members are initialised in
    // this order.
    std::unique_ptr<EngineDevice> engine_;
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    std::vector<uint8_t> pixels_;
};

// One row of the table. The lambdas take auto&, which becomes const Calls& when they are stored in
// call.
struct Case {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    Rule rule;
    std::function<void(const Calls&)> call;
};

D3D11_BUFFER_DESC Structured(UINT byteWidth, UINT stride, UINT bindFlags = kShaderResource) {
    return {byteWidth, D3D11_USAGE_DEFAULT, bindFlags, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, stride};
}

// Sixteen bytes is the smallest valid size, since constant buffers come in multiples of 16. The
// fields left out are zero, which means no CPU access and no misc flags.
constexpr D3D11_BUFFER_DESC kConstants = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER};

// The view covers a single level, starting at firstLevel. A multisampled view has no levels and
// ignores these two fields.
D3D11_SHADER_RESOURCE_VIEW_DESC ViewOf(DXGI_FORMAT format, D3D11_SRV_DIMENSION dimension,
                                       UINT firstLevel = 0) {
    D3D11_SHADER_RESOURCE_VIEW_DESC view = {format, dimension};
    view.Texture2D = {firstLevel, 1};
    return view;
}

// Draws and dispatches with a texture that is bound as its only resource, and unbinds it again.
void DrawInto(const Calls& calls, ID3D11Resource* texture) {
    calls.BindShaders();
    auto target = calls.TargetView(texture);
    calls.Context()->OMSetRenderTargets(1, target.GetAddressOf(), nullptr);
    // Neither a vertex buffer nor an input layout is bound, so the vertex shader has to do without
    // input.
    calls.Context()->Draw(3, 0);
    // Unbinds the texture, so that the next helper can bind it in another role: the test of valid
    // calls runs all three on the same texture.
    calls.Context()->ClearState();
}

void DrawFrom(const Calls& calls, ID3D11Resource* texture) {
    calls.BindShaders();
    auto input = calls.View(texture);
    calls.Context()->PSSetShaderResources(0, 1, input.GetAddressOf());
    calls.Context()->Draw(3, 0);
    calls.Context()->ClearState();
}

void DispatchOnto(const Calls& calls, ID3D11Resource* texture) {
    calls.BindShaders();
    auto output = calls.UnorderedView(texture);
    calls.Context()->CSSetUnorderedAccessViews(0, 1, output.GetAddressOf(), nullptr);
    calls.Context()->Dispatch(1, 1, 1);
    calls.Context()->ClearState();
}

void Copy(const Calls& calls, const Texture& destination, const Texture& source) {
    // An immutable texture cannot be made without content. Here it must be made properly, so that
    // the copy into it is what goes wrong.
    calls.Context()->CopyResource(calls.Make(destination, destination.usage == D3D11_USAGE_IMMUTABLE).Get(),
                                  calls.Make(source).Get());
}

// One deliberately wrong call for each rule.
const Case kWrongCalls[] = {
    {"DefaultWithCpuWrites", Rule::CpuWriteUsage, [](auto& c) { c.TryMake({.cpuAccess = kWrite}); }},
    {"DynamicWithCpuReads", Rule::CpuReadUsage,
     [](auto& c) { c.TryMake({.usage = D3D11_USAGE_DYNAMIC, .cpuAccess = kRead | kWrite}); }},
    {"ImmutableWithoutContent", Rule::ImmutableContent,
     [](auto& c) { c.TryMake({.usage = D3D11_USAGE_IMMUTABLE}); }},
    {"DynamicWithoutCpuAccess", Rule::DynamicAccess,
     [](auto& c) { c.TryMake({.usage = D3D11_USAGE_DYNAMIC}); }},
    {"DynamicMipChain", Rule::DynamicBinding,
     [](auto& c) {
         // kDynamic is valid as it stands, so the second level is the only thing wrong.
         Texture chain = kDynamic;
         chain.mipLevels = 2;
         c.TryMake(chain);
     }},
    {"UnboundDynamicArray", Rule::DynamicShape,
     [](auto& c) {
         Texture array = kDynamic;
         array.arraySize = 2;
         // The binding is removed because this case is about the shape alone; the mip chain above
         // covers a bound texture.
         array.bindFlags = 0;
         c.TryMake(array);
     }},
    {"BoundStaging", Rule::StagingBinding,
     [](auto& c) { c.TryMake({.usage = D3D11_USAGE_STAGING, .cpuAccess = kWrite}); }},
    {"StagingWithoutCpuAccess", Rule::StagingAccess,
     [](auto& c) { c.TryMake({.usage = D3D11_USAGE_STAGING, .bindFlags = 0}); }},
    {"SharedStaging", Rule::CpuAccessMisc,
     [](auto& c) {
         // Valid until the shared flag is added, which does not go with CPU access.
         Texture shared = kStaging;
         shared.miscFlags = D3D11_RESOURCE_MISC_SHARED;
         c.TryMake(shared);
     }},
    {"StructuredStaging", Rule::CpuAccessOtherMisc,
     [](auto& c) {
         // Size and stride are valid for a structured buffer, 16 bytes in elements of 4. Staging
         // with CPU access is what does not fit.
         c.TryMakeBuffer({16, D3D11_USAGE_STAGING, 0, kWrite, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 4});
     }},
    {"ConstantBufferWithView", Rule::ConstantBufferAlone,
     [](auto& c) {
         // The size is valid, so only the second bind flag breaks a rule: a constant buffer may
         // not be bound as anything else.
         c.TryMakeBuffer({16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER | kShaderResource});
     }},
    {"GeneratedMipsWithoutTarget", Rule::GeneratedMipsBinding,
     [](auto& c) { c.TryMake({.mipLevels = 0, .miscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS}); }},
    {"GeneratedMipsOfIntegers", Rule::GeneratedMipsFormat,
     [](auto& c) {
         // Zero levels ask for the full chain. Both bindings that mip generation needs are
         // present, leaving the integer format, which cannot be filtered, as the only mistake.
         c.TryMake({.mipLevels = 0,
                    .format = DXGI_FORMAT_R32_UINT,
                    .bindFlags = kShaderResource | kRenderTarget,
                    .miscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS});
     }},
    {"SharedTwoWays", Rule::SharingKinds,
     [](auto& c) {
         // The two flags exclude each other: a texture is shared either with a keyed mutex or
         // without one.
         c.TryMake({.miscFlags = D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX});
     }},
    {"NtHandleAlone", Rule::NtHandleAlone,
     [](auto& c) { c.TryMake({.miscFlags = D3D11_RESOURCE_MISC_SHARED_NTHANDLE}); }},
    {"SharedBlocks", Rule::Sharing,
     [](auto& c) { c.TryMake({.format = DXGI_FORMAT_BC1_UNORM, .miscFlags = D3D11_RESOURCE_MISC_SHARED}); }},
    {"SharedBuffer", Rule::Sharing,
     [](auto& c) {
         c.TryMakeBuffer({16, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, D3D11_RESOURCE_MISC_SHARED});
     }},
    {"WiderThanTheDevice", Rule::TextureSize, [](auto& c) { c.TryMake({.width = 16388, .height = 4}); }},
    {"BlocksOfOddSize", Rule::BlockSize,
     [](auto& c) { c.TryMake({.width = 6, .height = 6, .format = DXGI_FORMAT_BC1_UNORM}); }},
    {"BlocksAsTarget", Rule::BlockOutput,
     [](auto& c) {
         // Block-compressed textures can be read by shaders but not rendered to.
         c.TryMake({.format = DXGI_FORMAT_BC3_UNORM, .bindFlags = kShaderResource | kRenderTarget});
     }},
    {"MoreLevelsThanSize", Rule::MipCount, [](auto& c) { c.TryMake({.mipLevels = 5}); }},
    {"EmptyBuffer", Rule::BufferSize,
     [](auto& c) { c.TryMakeBuffer({0, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER}); }},
    {"ConstantBufferOfOddSize", Rule::ConstantBufferSize,
     [](auto& c) { c.TryMakeBuffer({20, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER}); }},
    {"StructuredWithoutStride", Rule::StructuredStride, [](auto& c) { c.TryMakeBuffer(Structured(16, 0)); }},
    {"StructuredOfOddStride", Rule::StructuredLayout, [](auto& c) { c.TryMakeBuffer(Structured(12, 6)); }},
    {"StructuredVertices", Rule::StructuredBinding,
     [](auto& c) { c.TryMakeBuffer(Structured(16, 4, D3D11_BIND_VERTEX_BUFFER)); }},
    {"ViewOfUnboundTexture", Rule::ViewBinding,
     [](auto& c) { c.TryView({.bindFlags = kRenderTarget}, nullptr); }},
    {"UnorderedViewOfUnboundTexture", Rule::UnorderedViewBinding,
     [](auto& c) {
         // The default texture is bound as a shader resource only. Making it is valid, and the
         // view is what fails.
         ComPtr<ID3D11UnorderedAccessView> view;
         c.Device()->CreateUnorderedAccessView(c.Make({}).Get(), nullptr, &view);
     }},
    {"ViewInAnotherGroup", Rule::ViewFormat,
     [](auto& c) {
         // The texture is B8G8R8A8. The view has as many bits per texel, but its format belongs to
         // another typeless group.
         const auto view = ViewOf(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D);
         c.TryView({}, &view);
     }},
    {"OwnFormatOfTypeless", Rule::ViewFormat,
     [](auto& c) { c.TryView({.format = DXGI_FORMAT_B8G8R8A8_TYPELESS}, nullptr); }},
    {"MultisampledViewOfPlainTexture", Rule::ViewDimension,
     [](auto& c) {
         // The texture has one sample, and a view of this dimension needs a multisampled one.
         const auto view = ViewOf(DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2DMS);
         c.TryView({}, &view);
     }},
    {"ViewBeyondTheLevels", Rule::ViewRange,
     [](auto& c) {
         // The texture has level 0 only, while the view asks for one level starting at 1.
         const auto view = ViewOf(DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D, 1);
         c.TryView({}, &view);
     }},
    {"DepthViewOfUnboundTexture", Rule::DepthViewBinding, [](auto& c) { c.TryDepthView({}, nullptr); }},
    {"DepthViewInShaderResourceFormat", Rule::ViewFormat,
     [](auto& c) {
         // The format belongs to the texture's typeless group, so the group alone does not decide.
         // It is meant for reading depth in a shader; a depth view needs D24_UNORM_S8_UINT.
         const D3D11_DEPTH_STENCIL_VIEW_DESC view = {DXGI_FORMAT_R24_UNORM_X8_TYPELESS,
                                                     D3D11_DSV_DIMENSION_TEXTURE2D};
         c.TryDepthView({.format = DXGI_FORMAT_R24G8_TYPELESS, .bindFlags = D3D11_BIND_DEPTH_STENCIL}, &view);
     }},
    {"CopyOntoItself", Rule::CopyOntoItself,
     [](auto& c) {
         // The helper Copy makes two textures, so it cannot express a copy within one.
         const auto texture = c.Make({});
         c.Context()->CopyResource(texture.Get(), texture.Get());
     }},
    {"RegionOntoItself", Rule::CopyOntoItself,
     [](auto& c) {
         const auto texture = c.Make({});
         c.Context()->CopySubresourceRegion(texture.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr);
     }},
    {"NewerRegionOntoItself", Rule::CopyOntoItself,
     [](auto& c) {
         // The Direct3D 11.1 context has its own method for this, which the checker has to watch
         // as well.
         const auto texture = c.Make({});
         c.NewerContext()->CopySubresourceRegion1(texture.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr, 0);
     }},
    {"CopyOfBufferIntoTexture", Rule::CopyKind,
     [](auto& c) { c.Context()->CopyResource(c.Make({}).Get(), c.MakeBuffer(kConstants).Get()); }},
    {"CopyBetweenSizes", Rule::CopyExtent, [](auto& c) { Copy(c, {}, {.width = 4}); }},
    {"RegionBeyondTheSource", Rule::CopyExtent,
     [](auto& c) {
         // A box lists left, top, front, right, bottom and back. This one reads columns 4 to 11 of
         // a source that ends at column 7.
         const D3D11_BOX box = {4, 0, 0, 12, 8, 1};
         c.Context()->CopySubresourceRegion(c.Make({}).Get(), 0, 0, 0, 0, c.Make({}).Get(), 0, &box);
     }},
    {"CopyBetweenLevelCounts", Rule::CopyLevels, [](auto& c) { Copy(c, {}, {.mipLevels = 2}); }},
    {"CopyBetweenGroups", Rule::CopyFormat,
     [](auto& c) { Copy(c, {}, {.format = DXGI_FORMAT_R8G8B8A8_UNORM}); }},
    {"CopyOfMultisampledTexture", Rule::CopySamples,
     [](auto& c) { Copy(c, {.bindFlags = kRenderTarget}, {.sampleCount = 4, .bindFlags = kRenderTarget}); }},
    {"CopyIntoImmutable", Rule::CopyIntoImmutable,
     [](auto& c) { Copy(c, {.usage = D3D11_USAGE_IMMUTABLE}, {}); }},
    {"CopyIntoDynamic", Rule::CopyIntoDynamic, [](auto& c) { Copy(c, kDynamic, {}); }},
    {"CopyOfMappedTexture", Rule::CopyWhileMapped,
     [](auto& c) {
         const auto staging = c.Make(kStaging);
         D3D11_MAPPED_SUBRESOURCE mapped;
         ASSERT_HRESULT_SUCCEEDED(c.Context()->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped));
         c.Context()->CopyResource(staging.Get(), c.Make({}).Get());
         // Unmapped even though the copy was wrong, so that the case leaves nothing mapped behind.
         c.Context()->Unmap(staging.Get(), 0);
     }},
    {"UpdateOfImmutable", Rule::UpdateTarget,
     [](auto& c) { c.Update(c.Make({.usage = D3D11_USAGE_IMMUTABLE}, true).Get()); }},
    {"UpdateOfDynamic", Rule::UpdateDynamic, [](auto& c) { c.Update(c.Make(kDynamic).Get()); }},
    {"UpdateOfStaging", Rule::UpdateStaging, [](auto& c) { c.Update(c.Make(kStaging).Get()); }},
    {"UpdateOfPartOfConstants", Rule::UpdateConstantBufferBox,
     [](auto& c) {
         // The box spans all 16 bytes of the buffer. What breaks the rule is that there is a box
         // at all, not how much it covers.
         const D3D11_BOX box = {0, 0, 0, 16, 1, 1};
         c.Update(c.MakeBuffer(kConstants).Get(), &box);
     }},
    {"UpdateBeyondTheTexture", Rule::UpdateExtent,
     [](auto& c) {
         // One column too many: the right edge is 9 in a texture 8 wide.
         const D3D11_BOX box = {0, 0, 0, 9, 8, 1};
         c.Update(c.Make({}).Get(), &box);
     }},
    {"NewerUpdateBeyondTheTexture", Rule::UpdateExtent,
     [](auto& c) {
         // Here the bottom edge is one too far. The vector holds all nine rows, so the source can
         // be read in full if the call goes through.
         const D3D11_BOX box = {0, 0, 0, 8, 9, 1};
         std::vector<uint8_t> pixels(8 * 9 * 4);
         c.NewerContext()->UpdateSubresource1(c.Make({}).Get(), 0, &box, pixels.data(), 8 * 4, 0, 0);
     }},
    {"PlainWriteOfDynamic", Rule::MapType,
     [](auto& c) { c.TryMap(c.Make(kDynamic).Get(), D3D11_MAP_WRITE); }},
    {"ReadOfDefault", Rule::MapType, [](auto& c) { c.TryMap(c.Make({}).Get(), D3D11_MAP_READ); }},
    {"DiscardWithoutWaiting", Rule::MapWaitFlag,
     [](auto& c) { c.TryMap(c.Make(kDynamic).Get(), D3D11_MAP_WRITE_DISCARD, D3D11_MAP_FLAG_DO_NOT_WAIT); }},
    {"UnknownMapFlag", Rule::MapUnknownFlag,
     [](auto& c) { c.TryMap(c.Make(kStaging).Get(), D3D11_MAP_READ, 1); }},
    {"UnmapOfUnmapped", Rule::MapPairing, [](auto& c) { c.Context()->Unmap(c.Make(kStaging).Get(), 0); }},
    {"MapTwice", Rule::MapPairing,
     [](auto& c) {
         const auto staging = c.Make(kStaging);
         D3D11_MAPPED_SUBRESOURCE mapped;
         ASSERT_HRESULT_SUCCEEDED(c.Context()->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped));
         // The rule is noticed and the call fails too. Only the first map took effect, so a single
         // Unmap follows.
         EXPECT_EQ(c.Context()->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
         c.Context()->Unmap(staging.Get(), 0);
     }},
    {"MipsOfPlainTexture", Rule::GenerateMipsResource,
     [](auto& c) {
         // Levels and bindings are right and the view is valid. Only the flag that permits mip
         // generation is absent.
         const auto texture = c.Make({.mipLevels = 0, .bindFlags = kShaderResource | kRenderTarget});
         c.Context()->GenerateMips(c.View(texture.Get()).Get());
     }},
    // Nobody has acquired the keyed mutex of a new texture.
    {"UpdateOfUnheldTexture", Rule::CopyWithoutKeyedMutex, [](auto& c) { c.Update(c.Make(kKeyed).Get()); }},
    {"NewerUpdateOfUnheldTexture", Rule::CopyWithoutKeyedMutex,
     [](auto& c) {
         // Exactly one 8x8 texture of four bytes a texel, 256 bytes, matching the null box that
         // updates all of it.
         std::vector<uint8_t> pixels(8 * 8 * 4);
         c.NewerContext()->UpdateSubresource1(c.Make(kKeyed).Get(), 0, nullptr, pixels.data(), 8 * 4, 0, 0);
     }},
    {"CopyFromUnheldTexture", Rule::CopyWithoutKeyedMutex,
     [](auto& c) { Copy(c, {.format = DXGI_FORMAT_R8G8B8A8_UNORM}, kKeyed); }},
    {"ClearOfUnheldTexture", Rule::RenderWithoutKeyedMutex,
     [](auto& c) {
         const float black[4] = {};
         c.Context()->ClearRenderTargetView(c.TargetView(c.Make(kKeyed).Get()).Get(), black);
     }},
    {"DrawIntoUnheldTexture", Rule::RenderWithoutKeyedMutex,
     [](auto& c) { DrawInto(c, c.Make(kKeyed).Get()); }},
    {"DrawFromUnheldTexture", Rule::RenderWithoutKeyedMutex,
     [](auto& c) { DrawFrom(c, c.Make(kKeyed).Get()); }},
    {"DispatchOntoUnheldTexture", Rule::RenderWithoutKeyedMutex,
     [](auto& c) { DispatchOnto(c, c.Make(kKeyed).Get()); }},
};

class Direct3D11RuleBreach : public testing::TestWithParam<Case> {
protected:
    // Made anew for each case, so no state passes from one to the next. It also exists before the
    // test body creates its Breaches.
    Calls calls;
};

TEST_P(Direct3D11RuleBreach, IsNoticed) {
    Breaches breaches;
    GetParam().call(calls);
    const Findings findings = breaches.Take();
    // Searches for the rule rather than comparing the whole list, since one wrong call may break
    // several rules.
    EXPECT_NE(std::ranges::find(findings, GetParam().rule), findings.end())
        << Direct3D11Rules::Describe(GetParam().rule).text;
}

// With the empty prefix a test is called Direct3D11RuleBreach.IsNoticed/CopyOntoItself, for
// example, which makes a single case easy to select.
INSTANTIATE_TEST_SUITE_P(, Direct3D11RuleBreach, testing::ValuesIn(kWrongCalls),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The shapes that the plugins use, which none of the rules may refuse.
TEST(Direct3D11RuleChecker, AllowsWhatWindowsAllows) {
    const Calls calls;
    // Gathers everything up to the single Take at the end, so a breach by any call in between
    // fails the test there.
    Breaches breaches;
    const auto context = calls.Context();
    const auto typeless = calls.Make({.format = DXGI_FORMAT_R8G8B8A8_TYPELESS});
    ComPtr<ID3D11ShaderResourceView> view;
    // A typeless texture needs a view that names a format of its group. The sRGB one will do, in
    // contrast to the cases of ViewFormat above.
    const auto unorm = ViewOf(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_HRESULT_SUCCEEDED(calls.Device()->CreateShaderResourceView(typeless.Get(), &unorm, &view));

    const auto dynamic = calls.Make(kDynamic);
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(dynamic.Get(), D3D11_MAP_WRITE_DISCARD));
    const auto staging = calls.Make(kStaging);
    // The flag is refused with a discard but allowed with a read. The GPU has no work on this new
    // texture, so the map need not answer that it is still busy.
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(staging.Get(), D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT));
    Texture srgb = kDynamic;
    srgb.format = DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
    // Two things are allowed here: the formats differ only in sRGB and share a group, and a
    // dynamic texture may be a source, though not a destination.
    context->CopyResource(calls.Make({}).Get(), calls.Make(srgb).Get());
    // Texels 1 to 4 in both directions, a 4x4 region well within the texture. The calls of the
    // newer context below use it again.
    const D3D11_BOX part = {1, 1, 0, 5, 5, 1};
    calls.Update(calls.Make({}).Get(), &part);

    const Texture mipChain = {.mipLevels = 0,
                              .bindFlags = kShaderResource | kRenderTarget,
                              .miscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS};
    // The valid counterpart of the mip generation cases: full chain, both bindings and the flag.
    context->GenerateMips(calls.View(calls.Make(mipChain).Get()).Get());
    // Extended sharing takes any mip count, and textures bound as shader resource alone.
    Texture sharedChain = mipChain;
    sharedChain.miscFlags |= D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_NTHANDLE;
    calls.Make(sharedChain);
    calls.Make({.format = DXGI_FORMAT_A8_UNORM,
                .miscFlags = D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX | D3D11_RESOURCE_MISC_SHARED_NTHANDLE});

    const auto constants = calls.MakeBuffer({16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, kWrite});
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(constants.Get(), D3D11_MAP_WRITE_DISCARD));
    // Sixteen elements of four bytes, so size and stride fit together.
    const auto structured = calls.MakeBuffer(Structured(64, 4));
    calls.View(structured.Get());
    const auto upload = calls.MakeBuffer({64, D3D11_USAGE_STAGING, 0, kWrite});
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(upload.Get(), D3D11_MAP_WRITE));
    // For buffers a box counts bytes along its first axis and is 1 in the others. Twelve bytes are
    // three whole elements.
    const D3D11_BOX start = {0, 0, 0, 12, 1, 1};
    context->CopySubresourceRegion(structured.Get(), 0, 0, 0, 0, upload.Get(), 0, &start);

    // A null description works because the texture has a typed depth format. A typeless one would
    // need a format to be named.
    EXPECT_HRESULT_SUCCEEDED(calls.TryDepthView(
        {.format = DXGI_FORMAT_D24_UNORM_S8_UINT, .bindFlags = D3D11_BIND_DEPTH_STENCIL}, nullptr));
    const auto newer = calls.NewerContext();
    // The 4x4 region lands at (4, 4) and ends at 8, exactly on the edge of the destination.
    newer->CopySubresourceRegion1(calls.Make({}).Get(), 0, 4, 4, 0, calls.Make({}).Get(), 0, &part, 0);
    // Four rows of 16 bytes: the source holds only the region, not the whole texture.
    std::vector<uint8_t> pixels(4 * 4 * 4);
    newer->UpdateSubresource1(calls.Make({}).Get(), 0, &part, pixels.data(), 4 * 4, 0, 0);

    // Its holder renders with a texture that has a keyed mutex.
    const auto keyed = calls.Make(kKeyed);
    const auto mutex = QueryAs<IDXGIKeyedMutex>(keyed);
    // A new keyed mutex is released with key 0. The result is compared with S_OK because
    // AcquireSync reports a timeout or an abandoned mutex with codes that SUCCEEDED would accept.
    ASSERT_EQ(mutex->AcquireSync(0, INFINITE), S_OK);
    // The same three calls are breaches in the table above, where nobody holds the mutex.
    DrawInto(calls, keyed.Get());
    DrawFrom(calls, keyed.Get());
    DispatchOnto(calls, keyed.Get());
    mutex->ReleaseSync(0);
    EXPECT_TRUE(breaches.Take().empty());
}

// A keyed mutex is held by one device at a time, and each device touches its own texture only while
// it holds the mutex.
TEST(Direct3D11RuleChecker, OnlyTheHolderOfAKeyedMutexTouchesItsTexture) {
    const Calls calls;
    Breaches breaches;
    const auto mine = calls.Make(kKeyed);
    ComPtr<ID3D11Device> other;
    ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                               D3D11_SDK_VERSION, &other, nullptr, nullptr));
    HANDLE handle = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        QueryAs<IDXGIResource1>(mine)->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle));
    ComPtr<ID3D11Texture2D> theirs;
    ASSERT_HRESULT_SUCCEEDED(
        QueryAs<ID3D11Device1>(other)->OpenSharedResource1(handle, IID_PPV_ARGS(theirs.GetAddressOf())));
    // The opened texture keeps the shared memory alive, so the handle is no longer needed.
    CloseHandle(handle);

    const std::vector<uint8_t> pixels(8 * 8 * 4);
    // Clears and updates a texture through the device that it belongs to, so the same code serves
    // both sides. Take empties the list, and each call therefore returns its own findings only.
    const auto touch = [&](ID3D11Texture2D* texture) {
        ComPtr<ID3D11Device> device;
        texture->GetDevice(&device);
        ComPtr<ID3D11DeviceContext> context;
        device->GetImmediateContext(&context);
        ComPtr<ID3D11RenderTargetView> view;
        EXPECT_HRESULT_SUCCEEDED(device->CreateRenderTargetView(texture, nullptr, &view));
        const float black[4] = {};
        context->ClearRenderTargetView(view.Get(), black);
        context->UpdateSubresource(texture, 0, nullptr, pixels.data(), 8 * 4, 0);
        return breaches.Take();
    };
    // One finding for the clear and one for the update, in the order in which touch makes them.
    const Findings refused = {Rule::RenderWithoutKeyedMutex, Rule::CopyWithoutKeyedMutex};
    EXPECT_EQ(touch(mine.Get()), refused);

    const auto myMutex = QueryAs<IDXGIKeyedMutex>(mine);
    ASSERT_EQ(myMutex->AcquireSync(0, INFINITE), S_OK);
    EXPECT_TRUE(touch(mine.Get()).empty());
    // Both textures are the same memory, but the mutex is held through the first device, which
    // does not entitle the second.
    EXPECT_EQ(touch(theirs.Get()), refused);
    // The key given here is the one that the other side must ask for. The keys go from 0 to 1 and
    // back to 0.
    myMutex->ReleaseSync(1);

    const auto theirMutex = QueryAs<IDXGIKeyedMutex>(theirs);
    // Returns at once because the first device released with key 1. With any other key the endless
    // wait would never finish.
    ASSERT_EQ(theirMutex->AcquireSync(1, INFINITE), S_OK);
    EXPECT_TRUE(touch(theirs.Get()).empty());
    EXPECT_EQ(touch(mine.Get()), refused);
    theirMutex->ReleaseSync(0);
}

// What a level looks like without padding. The textures have one slice, so the level is also the
// subresource index.
struct RowLayout {
    const char* name;
    Texture texture;
    UINT level;
    UINT rowBytes;  // of texels, or of 4x4 blocks
    UINT rowCount;
};

// OddWidth has 5 texels of 4 bytes, 20 in a row. Blocks is 8x8 in BC1, two rows of two 8-byte
// blocks, hence 16 bytes. SecondLevel halves 8x6 to 4x3, and 4 texels of 2 bytes make 8.
const RowLayout kRowLayouts[] = {
    {"OddWidth", {.width = 5, .height = 3}, 0, 20, 3},
    {"Blocks", {.format = DXGI_FORMAT_BC1_UNORM}, 0, 16, 2},
    {"SecondLevel", {.width = 8, .height = 6, .mipLevels = 2, .format = DXGI_FORMAT_R8G8_UNORM}, 1, 8, 3},
};

class MappedRows : public testing::TestWithParam<RowLayout> {
protected:
    Calls calls;
};

// As Windows may, the checker pads the rows of a map: what one map writes at its pitch, the next one
// reads at its own.
TEST_P(MappedRows, ArePaddedBothWays) {
    const RowLayout& layout = GetParam();
    // One texture is written and another is read, so the rows must survive two maps and the copy
    // between them, whatever pitch each map has.
    Texture staging = layout.texture;
    staging.usage = D3D11_USAGE_STAGING;
    staging.bindFlags = 0;
    staging.cpuAccess = kWrite;
    const auto written = calls.Make(staging);
    staging.cpuAccess = kRead;
    const auto read = calls.Make(staging);
    const auto expected = [](size_t row, size_t column) {
        // Rows start at 1, 32 and 63 and are at most 20 bytes long, so no value occurs twice. A
        // row found at the wrong pitch therefore shows, and memory left at zero never matches.
        return static_cast<uint8_t>(row * 31 + column + 1);
    };

    D3D11_MAPPED_SUBRESOURCE mapped;
    ASSERT_HRESULT_SUCCEEDED(calls.Context()->Map(written.Get(), layout.level, D3D11_MAP_WRITE, 0, &mapped));
    // Strictly greater, so that code which takes rows to be tightly packed fails under the
    // checker.
    EXPECT_GT(mapped.RowPitch, layout.rowBytes);
    for (size_t row = 0; row < layout.rowCount; ++row) {
        for (size_t column = 0; column < layout.rowBytes; ++column)
            static_cast<uint8_t*>(mapped.pData)[row * mapped.RowPitch + column] = expected(row, column);
    }
    calls.Context()->Unmap(written.Get(), layout.level);
    calls.Context()->CopyResource(read.Get(), written.Get());

    ASSERT_HRESULT_SUCCEEDED(calls.Context()->Map(read.Get(), layout.level, D3D11_MAP_READ, 0, &mapped));
    EXPECT_GT(mapped.RowPitch, layout.rowBytes);
    // Counted and checked once at the end, so that a wrong pitch gives one failure instead of one
    // for each byte.
    size_t wrongBytes = 0;
    for (size_t row = 0; row < layout.rowCount; ++row) {
        for (size_t column = 0; column < layout.rowBytes; ++column)
            wrongBytes +=
                static_cast<uint8_t*>(mapped.pData)[row * mapped.RowPitch + column] != expected(row, column);
    }
    calls.Context()->Unmap(read.Get(), layout.level);
    EXPECT_EQ(wrongBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(, MappedRows, testing::ValuesIn(kRowLayouts),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST(Direct3D11RuleChecker, OnlyWhatIsNotDocumentedCanBeRelaxed) {
    const Calls calls;
    // A documented rule refuses the change and keeps failing tests.
    EXPECT_FALSE(SetVerdict(Rule::CopyIntoImmutable, Verdict::Warn));
    const auto staging = calls.Make(kStaging);
    // No Breaches object exists in this test, so the breach becomes a failure of its own, which
    // the macro expects together with this part of its text.
    EXPECT_NONFATAL_FAILURE(calls.Update(staging.Get()), "update of a staging resource");

    ASSERT_TRUE(SetVerdict(Rule::UpdateStaging, Verdict::Warn));
    testing::TestPartResultArray failures;
    {
        // Collects the failures of all threads while it exists. The block ends its life before the
        // check below, which would otherwise be intercepted too.
        const testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        calls.Update(staging.Get());
    }
    // The verdict belongs to no device or test object and would outlast this test, so it is put
    // back.
    SetVerdict(Rule::UpdateStaging, Verdict::Fail);
    EXPECT_EQ(failures.size(), 0);
}

// Two threads at once in the immediate context of a device that was never protected, within so many
// calls of each.
bool AreSeenTogether(ID3D11Device* device, int rounds) {
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    Breaches breaches;
    std::atomic<bool> isSeen = false;
    // A thread that starts late on a loaded machine would find the other one done.
    std::latch start(2);
    // Both threads run this loop on the same context. Take empties the shared list, so either of
    // them may get the finding, and the flag then stops the other.
    const auto use = [&] {
        start.arrive_and_wait();
        for (int round = 0; round < rounds && !isSeen; ++round) {
            context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
            if (!breaches.Take().empty()) isSeen = true;
        }
    };
    std::jthread other(use);
    // The calling thread is the second party of the latch. Without this call the other thread
    // would wait forever.
    use();
    // Joined before the flag is read, since the other thread may be the one to set it.
    other.join();
    return isSeen;
}

TEST(Direct3D11RuleChecker, TwoThreadsNeedMultithreadProtection) {
    const Calls calls;
    ComPtr<ID3D11Device> device;
    // A device of its own, as the test needs one whose protection nobody has switched on yet.
    ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                               D3D11_SDK_VERSION, &device, nullptr, nullptr));
    const auto protection = QueryAs<ID3D10Multithread>(device);
    EXPECT_FALSE(protection->GetMultithreadProtected());
    // On a loaded machine the two threads may run side by side only now and then: the search goes on
    // until it sees them, and ends only to turn a miss into a failure.
    EXPECT_TRUE(AreSeenTogether(device.Get(), 10'000'000));

    // The call returns the previous setting, so false means that protection was off, not that the
    // call failed.
    EXPECT_FALSE(protection->SetMultithreadProtected(TRUE));
    EXPECT_TRUE(protection->GetMultithreadProtected());
    // No breach ends the loop early here, so both threads make all their calls. That is why the
    // count is far smaller than above.
    EXPECT_FALSE(AreSeenTogether(device.Get(), 20'000));
}

}  // namespace
}  // namespace Pelora::Testing
