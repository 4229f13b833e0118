#include "tests/host/EngineDevice.h"
#include "tests/standins/validation/Direct3D11Validation.h"
#include "tests/support/Wait.h"

#include <d3d10.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace Pelora::Testing {
namespace {

using namespace Direct3D11Validation;
using Direct3D11Rules::Findings;

constexpr UINT kShaderResource = D3D11_BIND_SHADER_RESOURCE;
constexpr UINT kRenderTarget = D3D11_BIND_RENDER_TARGET;
constexpr UINT kWrite = D3D11_CPU_ACCESS_WRITE;
constexpr UINT kRead = D3D11_CPU_ACCESS_READ;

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

    D3D11_TEXTURE2D_DESC Describe() const {
        return {width, height,    mipLevels, arraySize, format, {sampleCount, 0},
                usage, bindFlags, cpuAccess, miscFlags};
    }
};

constexpr Texture kDynamic = {.usage = D3D11_USAGE_DYNAMIC, .cpuAccess = kWrite};
constexpr Texture kStaging = {.usage = D3D11_USAGE_STAGING, .bindFlags = 0, .cpuAccess = kRead};

// Calls on the engine's device, which the checker watches as it watches every other.
class Calls {
public:
    Calls()
        : engine_(CreateEngineDevice11()),
          device_(QueryAs<ID3D11Device>(engine_->Native())),
          pixels_(64 * 64 * 16) {
        device_->GetImmediateContext(&context_);
    }

    ID3D11Device* Device() const { return device_.Get(); }
    ID3D11DeviceContext* Context() const { return context_.Get(); }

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

    HRESULT TryView(const Texture& texture, const D3D11_SHADER_RESOURCE_VIEW_DESC* description) const {
        ComPtr<ID3D11ShaderResourceView> view;
        return device_->CreateShaderResourceView(Make(texture).Get(), description, &view);
    }

    ComPtr<ID3D11ShaderResourceView> View(ID3D11Resource* resource) const {
        ComPtr<ID3D11ShaderResourceView> view;
        EXPECT_HRESULT_SUCCEEDED(device_->CreateShaderResourceView(resource, nullptr, &view));
        return view;
    }

    HRESULT TryMap(ID3D11Resource* resource, D3D11_MAP type, UINT flags = 0) const {
        D3D11_MAPPED_SUBRESOURCE mapped;
        const HRESULT result = context_->Map(resource, 0, type, flags, &mapped);
        if (SUCCEEDED(result)) context_->Unmap(resource, 0);
        return result;
    }

    void Update(ID3D11Resource* resource, const D3D11_BOX* box = nullptr) const {
        context_->UpdateSubresource(resource, 0, box, pixels_.data(), 64 * 4, 0);
    }

private:
    HRESULT Make(const Texture& texture, ComPtr<ID3D11Texture2D>& made, bool withData) const {
        const D3D11_TEXTURE2D_DESC description = texture.Describe();
        const D3D11_SUBRESOURCE_DATA data = {pixels_.data(), 64 * 4};
        return device_->CreateTexture2D(&description, withData ? &data : nullptr, &made);
    }

    std::unique_ptr<EngineDevice> engine_;
    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    std::vector<uint8_t> pixels_;
};

struct Case {
    const char* name;
    Rule rule;
    std::function<void(const Calls&)> call;
};

D3D11_BUFFER_DESC Structured(UINT byteWidth, UINT stride, UINT bindFlags = kShaderResource) {
    return {byteWidth, D3D11_USAGE_DEFAULT, bindFlags, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, stride};
}

constexpr D3D11_BUFFER_DESC kConstants = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER};

D3D11_SHADER_RESOURCE_VIEW_DESC ViewOf(DXGI_FORMAT format, D3D11_SRV_DIMENSION dimension,
                                       UINT firstLevel = 0) {
    D3D11_SHADER_RESOURCE_VIEW_DESC view = {format, dimension};
    view.Texture2D = {firstLevel, 1};
    return view;
}

void Copy(const Calls& calls, const Texture& destination, const Texture& source) {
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
         Texture chain = kDynamic;
         chain.mipLevels = 2;
         c.TryMake(chain);
     }},
    {"UnboundDynamicArray", Rule::DynamicShape,
     [](auto& c) {
         Texture array = kDynamic;
         array.arraySize = 2;
         array.bindFlags = 0;
         c.TryMake(array);
     }},
    {"BoundStaging", Rule::StagingBinding,
     [](auto& c) { c.TryMake({.usage = D3D11_USAGE_STAGING, .cpuAccess = kWrite}); }},
    {"StagingWithoutCpuAccess", Rule::StagingAccess,
     [](auto& c) { c.TryMake({.usage = D3D11_USAGE_STAGING, .bindFlags = 0}); }},
    {"SharedStaging", Rule::CpuAccessMisc,
     [](auto& c) {
         Texture shared = kStaging;
         shared.miscFlags = D3D11_RESOURCE_MISC_SHARED;
         c.TryMake(shared);
     }},
    {"StructuredStaging", Rule::CpuAccessOtherMisc,
     [](auto& c) {
         c.TryMakeBuffer({16, D3D11_USAGE_STAGING, 0, kWrite, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED, 4});
     }},
    {"ConstantBufferWithView", Rule::ConstantBufferAlone,
     [](auto& c) {
         c.TryMakeBuffer({16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER | kShaderResource});
     }},
    {"GeneratedMipsWithoutTarget", Rule::GeneratedMipsBinding,
     [](auto& c) { c.TryMake({.mipLevels = 0, .miscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS}); }},
    {"GeneratedMipsOfIntegers", Rule::GeneratedMipsFormat,
     [](auto& c) {
         c.TryMake({.mipLevels = 0,
                    .format = DXGI_FORMAT_R32_UINT,
                    .bindFlags = kShaderResource | kRenderTarget,
                    .miscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS});
     }},
    {"SharedTwoWays", Rule::SharingKinds,
     [](auto& c) {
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
         ComPtr<ID3D11UnorderedAccessView> view;
         c.Device()->CreateUnorderedAccessView(c.Make({}).Get(), nullptr, &view);
     }},
    {"ViewInAnotherGroup", Rule::ViewFormat,
     [](auto& c) {
         const auto view = ViewOf(DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D);
         c.TryView({}, &view);
     }},
    {"OwnFormatOfTypeless", Rule::ViewFormat,
     [](auto& c) { c.TryView({.format = DXGI_FORMAT_B8G8R8A8_TYPELESS}, nullptr); }},
    {"MultisampledViewOfPlainTexture", Rule::ViewDimension,
     [](auto& c) {
         const auto view = ViewOf(DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2DMS);
         c.TryView({}, &view);
     }},
    {"ViewBeyondTheLevels", Rule::ViewRange,
     [](auto& c) {
         const auto view = ViewOf(DXGI_FORMAT_B8G8R8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D, 1);
         c.TryView({}, &view);
     }},
    {"CopyOntoItself", Rule::CopyOntoItself,
     [](auto& c) {
         const auto texture = c.Make({});
         c.Context()->CopyResource(texture.Get(), texture.Get());
     }},
    {"RegionOntoItself", Rule::CopyOntoItself,
     [](auto& c) {
         const auto texture = c.Make({});
         c.Context()->CopySubresourceRegion(texture.Get(), 0, 0, 0, 0, texture.Get(), 0, nullptr);
     }},
    {"CopyOfBufferIntoTexture", Rule::CopyKind,
     [](auto& c) { c.Context()->CopyResource(c.Make({}).Get(), c.MakeBuffer(kConstants).Get()); }},
    {"CopyBetweenSizes", Rule::CopyExtent, [](auto& c) { Copy(c, {}, {.width = 4}); }},
    {"RegionBeyondTheSource", Rule::CopyExtent,
     [](auto& c) {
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
         c.Context()->Unmap(staging.Get(), 0);
     }},
    {"UpdateOfImmutable", Rule::UpdateTarget,
     [](auto& c) { c.Update(c.Make({.usage = D3D11_USAGE_IMMUTABLE}, true).Get()); }},
    {"UpdateOfDynamic", Rule::UpdateDynamic, [](auto& c) { c.Update(c.Make(kDynamic).Get()); }},
    {"UpdateOfStaging", Rule::UpdateStaging, [](auto& c) { c.Update(c.Make(kStaging).Get()); }},
    {"UpdateOfPartOfConstants", Rule::UpdateConstantBufferBox,
     [](auto& c) {
         const D3D11_BOX box = {0, 0, 0, 16, 1, 1};
         c.Update(c.MakeBuffer(kConstants).Get(), &box);
     }},
    {"UpdateBeyondTheTexture", Rule::UpdateExtent,
     [](auto& c) {
         const D3D11_BOX box = {0, 0, 0, 9, 8, 1};
         c.Update(c.Make({}).Get(), &box);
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
         EXPECT_EQ(c.Context()->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
         c.Context()->Unmap(staging.Get(), 0);
     }},
    {"MipsOfPlainTexture", Rule::GenerateMipsResource,
     [](auto& c) {
         const auto texture = c.Make({.mipLevels = 0, .bindFlags = kShaderResource | kRenderTarget});
         c.Context()->GenerateMips(c.View(texture.Get()).Get());
     }},
};

class Direct3D11RuleBreach : public testing::TestWithParam<Case> {
protected:
    Calls calls;
};

TEST_P(Direct3D11RuleBreach, IsNoticed) {
    Breaches breaches;
    GetParam().call(calls);
    const Findings findings = breaches.Take();
    EXPECT_NE(std::ranges::find(findings, GetParam().rule), findings.end())
        << Direct3D11Rules::Describe(GetParam().rule).text;
}

INSTANTIATE_TEST_SUITE_P(, Direct3D11RuleBreach, testing::ValuesIn(kWrongCalls),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The shapes that the plugins use, which none of the rules may refuse.
TEST(Direct3D11RuleChecker, AllowsWhatWindowsAllows) {
    const Calls calls;
    Breaches breaches;
    const auto context = calls.Context();
    const auto typeless = calls.Make({.format = DXGI_FORMAT_R8G8B8A8_TYPELESS});
    ComPtr<ID3D11ShaderResourceView> view;
    const auto unorm = ViewOf(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_HRESULT_SUCCEEDED(calls.Device()->CreateShaderResourceView(typeless.Get(), &unorm, &view));

    const auto dynamic = calls.Make(kDynamic);
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(dynamic.Get(), D3D11_MAP_WRITE_DISCARD));
    const auto staging = calls.Make(kStaging);
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(staging.Get(), D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT));
    Texture srgb = kDynamic;
    srgb.format = DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
    context->CopyResource(calls.Make({}).Get(), calls.Make(srgb).Get());
    const D3D11_BOX part = {1, 1, 0, 5, 5, 1};
    calls.Update(calls.Make({}).Get(), &part);

    const Texture mipChain = {.mipLevels = 0,
                              .bindFlags = kShaderResource | kRenderTarget,
                              .miscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS};
    context->GenerateMips(calls.View(calls.Make(mipChain).Get()).Get());
    // Extended sharing takes any mip count, and textures bound as shader resource alone.
    Texture sharedChain = mipChain;
    sharedChain.miscFlags |= D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_NTHANDLE;
    calls.Make(sharedChain);
    calls.Make({.format = DXGI_FORMAT_A8_UNORM,
                .miscFlags = D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX | D3D11_RESOURCE_MISC_SHARED_NTHANDLE});

    const auto constants = calls.MakeBuffer({16, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER, kWrite});
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(constants.Get(), D3D11_MAP_WRITE_DISCARD));
    const auto structured = calls.MakeBuffer(Structured(64, 4));
    calls.View(structured.Get());
    const auto upload = calls.MakeBuffer({64, D3D11_USAGE_STAGING, 0, kWrite});
    EXPECT_HRESULT_SUCCEEDED(calls.TryMap(upload.Get(), D3D11_MAP_WRITE));
    const D3D11_BOX start = {0, 0, 0, 12, 1, 1};
    context->CopySubresourceRegion(structured.Get(), 0, 0, 0, 0, upload.Get(), 0, &start);
    EXPECT_TRUE(breaches.Take().empty());
}

TEST(Direct3D11RuleChecker, OnlyWhatIsNotDocumentedCanBeRelaxed) {
    const Calls calls;
    EXPECT_FALSE(SetVerdict(Rule::CopyIntoImmutable, Verdict::Warn));
    const auto staging = calls.Make(kStaging);
    EXPECT_NONFATAL_FAILURE(calls.Update(staging.Get()), "update of a staging resource");

    ASSERT_TRUE(SetVerdict(Rule::UpdateStaging, Verdict::Warn));
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        calls.Update(staging.Get());
    }
    SetVerdict(Rule::UpdateStaging, Verdict::Fail);
    EXPECT_EQ(failures.size(), 0);
}

// Two threads at once in the immediate context of a device that was never protected.
bool AreSeenTogether(ID3D11Device* device) {
    ComPtr<ID3D11DeviceContext> context;
    device->GetImmediateContext(&context);
    Breaches breaches;
    std::atomic<bool> isSeen = false;
    const auto use = [&] {
        for (int round = 0; round < 20000 && !isSeen; ++round) {
            context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
            if (!breaches.Take().empty()) isSeen = true;
        }
    };
    std::jthread other(use);
    use();
    other.join();
    return isSeen;
}

TEST(Direct3D11RuleChecker, TwoThreadsNeedMultithreadProtection) {
    const Calls calls;
    ComPtr<ID3D11Device> device;
    ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                               D3D11_SDK_VERSION, &device, nullptr, nullptr));
    const auto protection = QueryAs<ID3D10Multithread>(device);
    EXPECT_FALSE(protection->GetMultithreadProtected());
    EXPECT_TRUE(AreSeenTogether(device.Get()));

    EXPECT_FALSE(protection->SetMultithreadProtected(TRUE));
    EXPECT_TRUE(protection->GetMultithreadProtected());
    EXPECT_FALSE(AreSeenTogether(device.Get()));
}

}  // namespace
}  // namespace Pelora::Testing
