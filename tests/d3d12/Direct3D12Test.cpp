/*
 * Runs the shared RendererSuite on the Direct3D 12 engine device, then tests what is particular to
 * that back end: descriptors, uploads, deferred release, threads, shutdown and native textures.
 * The tests mostly record work inside InRenderEvent and read the textures back once it has
 * returned. Where the result alone proves too little, they compare GetCounts before and after.
 * AddOffsetPass serves the compute tests because its texel depends on a buffer and a constant
 * alike, so a mix-up of either gives a wrong number.
 */
#include "renderer/CopyRows.h"
#include "tests/renderer/RendererSuite.h"
#include "tests/standins/validation/Direct3D12Validation.h"
#include "tests/support/Hooks.h"

namespace Pelora::Testing {
namespace {

using Direct3D12Validation::GetCounts;

INSTANTIATE_TEST_SUITE_P(, RendererSuite, testing::Values(BackEnd{"Direct3D12", CreateEngineDevice12}),
                         [](const auto& instance) { return instance.param.name; });

// A compute pass that writes one texel: the buffer's value plus an offset.
class AddOffsetPass {
public:
    // The steps are chained with &&, so a shader that fails to load leaves the constants unadded
    // and the buffer unallocated. The buffer's 4 bytes match the uint32_t that Fill uploads.
    explicit AddOffsetPass(Renderer& renderer) : renderer_(renderer) {
        EXPECT_TRUE(renderer.LoadShader({ShaderStage::Compute, kAddOffsetShader}, shader_) &&
                    shader_.AddConstantBuffer(constants_) && renderer.AllocateBuffer({.byteSize = 4}, input));
    }

    void Fill(uint32_t value) { EXPECT_TRUE(renderer_.UpdateBuffer(input, &value, sizeof(value))); }

    // Each call returns a new texture but overwrites the same constants, so passes recorded
    // together come out right only if each keeps its own copy. After Fill(100), Run(3) gives 103.
    // Keep the sum within 255, as ReadResult looks at a single 8-bit channel.
    TexturePtr Run(uint32_t offset) {
        TexturePtr output = renderer_.AllocateTexture(1, 1, TextureFormat::Rgba8, {.unorderedAccess = true});
        constants_.SetData(&offset, sizeof(offset));
        // Slot 0 is used twice without a clash, since Direct3D numbers read-write views and read
        // views separately.
        renderer_.SetTexture(output.get(), 0, ResourceUsage::ReadWrite);
        renderer_.SetComputeResource(&input, 0, ResourceUsage::Read);
        EXPECT_TRUE(renderer_.RunCompute(shader_, 1, 1, 1));
        renderer_.ClearBindings();
        return output;
    }

    GpuBuffer input;

private:
    Renderer& renderer_;
    GpuConstantBuffer constants_;
    GpuShader shader_;
};

class Direct3D12Renderer : public testing::Test, protected LoadedRenderers {
protected:
    Direct3D12Renderer() : LoadedRenderers(CreateEngineDevice12()) {}

    int ReadResult(const TexturePtr& output) { return Read(*output).At(0, 0)[0]; }

    void ExpectBlitInto(TextureFormat format, int tolerance = 0) {
        Image pattern = MakePattern(8, 4);
        // Bgrx8 stores no alpha and Rgb10A2 just two bits of it, so a varied alpha could not come
        // back intact.
        for (Pixel& pixel : pattern.pixels) pixel[3] = 255;
        const TexturePtr target = Unity().AllocateTexture(8, 4, format, {.renderTarget = true});
        InRenderEvent([&] { ConvertFormatBlit(Unity(), *target, *UploadImage(Unity(), pattern), nullptr); });
        EXPECT_LE(MaxDifference(Read(*target), pattern), tolerance) << static_cast<int>(format);
    }
};

TEST_F(Direct3D12Renderer, MorePassesThanTheHeapHoldsKeepTheirOwnDescriptorsAndConstants) {
    AddOffsetPass pass(Unity());
    pass.Fill(100);
    std::vector<TexturePtr> outputs;
    // Taken after Fill, so that whatever the upload submits stays out of the differences.
    const auto before = GetCounts();
    InRenderEvent([&] {
        for (uint32_t offset = 0; offset < 50; ++offset) {
            outputs.push_back(pass.Run(offset));
            // Ends the first list after offsets 0 to 4. The next ones then hold 5 to 25, 26 to 46
            // and 47 to 49, because a 22nd pass would need 66 descriptors.
            if (offset == 4) Unity().Flush();
        }
    });
    // Three descriptors a pass: 5 passes, then 21, 21 and 3. Each list binds its pipeline once.
    EXPECT_EQ(GetCounts().submittedLists - before.submittedLists, 4);
    EXPECT_EQ(GetCounts().pipelineChanges - before.pipelineChanges, 4 * 2);
    for (int offset = 0; offset < 50; ++offset) EXPECT_EQ(ReadResult(outputs[offset]), 100 + offset);
}

TEST_F(Direct3D12Renderer, TheSameShadersDrawIntoTargetsOfEveryFormat) {
    using enum TextureFormat;
    for (const TextureFormat format : {Bgra8, Rgba8, Bgrx8}) ExpectBlitInto(format);
    // A step of 8 bits is about 4.01 steps of 10 bits, so the levels do not line up and the way
    // back may be off by one.
    ExpectBlitInto(Rgb10A2, 1);
}

TEST_F(Direct3D12Renderer, DrawsOnASystemThatKnowsOnlyTheFirstRootSignatureVersion) {
    // A lambda must capture nothing to become a plain function pointer, so the real method is kept
    // in a static, which HookMethod fills in.
    static HRESULT (*real)(ID3D12Device*, D3D12_FEATURE, void*, UINT);
    HookMethod(
        QueryAs<ID3D12Device>(host.Device().Native()).Get(), &ID3D12Device::CheckFeatureSupport,
        +[](ID3D12Device* device, D3D12_FEATURE feature, void* data, UINT size) {
            return feature == D3D12_FEATURE_ROOT_SIGNATURE ? E_INVALIDARG : real(device, feature, data, size);
        },
        real);
    ExpectBlitInto(TextureFormat::Bgra8);
}

TEST_F(Direct3D12Renderer, ASecondUploadLeavesTheFirstOnesPixelsAlone) {
    // 64 pixels of 4 bytes make 256, the row alignment that Direct3D 12 demands of texture data in
    // buffers, so these rows need no padding.
    const Image first = MakePattern(64, 3, 1);  // rows of the upload buffer's own pitch
    const Image second = MakePattern(64, 3, 2);
    const TexturePtr copy = Unity().AllocateTexture(64, 3, TextureFormat::Rgba8, {});
    InRenderEvent([&] {
        const TexturePtr texture = UploadImage(Unity(), first);
        Unity().CopyTextureResource(*copy, *texture);
        // The first upload and the copy may still be waiting to run. If this upload wrote over
        // their source memory, the copy would show the second pattern.
        Unity().UpdateTextureData(*texture, second.pixels.data(), TextureFormat::Rgba8, 64, 3, 256);

        Image mapped(64, 3);
        int32_t pitch = 0;
        const void* bytes = Unity().MapTexture(*texture, pitch, 0);
        // A failed assertion leaves just the lambda, so the check of the copy below still runs.
        ASSERT_TRUE(bytes);
        CopyRows(mapped.pixels.data(), 256, 3, bytes, pitch, 3);
        EXPECT_TRUE(Unity().UnmapTexture(*texture));
        EXPECT_EQ(MaxDifference(mapped, second), 0);
    });
    EXPECT_EQ(MaxDifference(Read(*copy), first), 0);
}

TEST_F(Direct3D12Renderer, ReleasedObjectsLastExactlyUntilTheirWorkHasRun) {
    const auto runAndRelease = [&] {
        TexturePtr output;
        InRenderEvent([&] {
            AddOffsetPass pass(Unity());
            AddOffsetPass origin(Unity());
            origin.Fill(7);
            // The pass never fills its own input: the 7 arrives by this copy, and 7 + 30 gives the
            // 37 expected below. The source is released straight after, so it has to outlive the
            // recorded copy.
            EXPECT_TRUE(Unity().CopyBuffer(pass.input, origin.input, 4));
            EXPECT_TRUE(Unity().ReleaseBuffer(origin.input));
            output = pass.Run(30);
        });
        EXPECT_EQ(ReadResult(output), 37);
        UploadImage(Unity(), MakePattern(4, 4));  // released at once, being outside a render event
        Unity().Flush();
    };
    // The first run may create objects that are kept for reuse, so the count after it is the
    // baseline. Anything the second run adds has not been released.
    runAndRelease();
    const int liveObjects = GetCounts().liveObjects;
    runAndRelease();
    EXPECT_EQ(GetCounts().liveObjects, liveObjects);
}

TEST_F(Direct3D12Renderer, OtherThreadsUploadAndReleaseWhileTheRenderThreadRecords) {
    const auto decode = [](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            AddOffsetPass other(Unity());
            for (const uint32_t value : {1, 2}) other.Fill(value);
        }
    };
    // The destructor of a jthread requests a stop and joins, so both loops end before the fixture
    // is torn down.
    const std::jthread decodeThreads[] = {std::jthread(decode), std::jthread(decode)};
    AddOffsetPass pass(Unity());
    for (int frame = 0; frame < 40; ++frame) {
        TexturePtr output;
        pass.Fill(frame);
        InRenderEvent([&] {
            output = pass.Run(100);
            // This upload comes after the recorded pass and must not reach it. In frame 7 the
            // result has to be 107; an upload that jumped ahead would make it 100.
            std::thread([&] { pass.Fill(0); }).join();  // the frame is back in its pool already
        });
        EXPECT_EQ(ReadResult(output), 100 + frame);
    }
}

TEST_F(Direct3D12Renderer, ShutdownWaitsForUnfinishedWork) {
    AddOffsetPass pass(Unity());
    pass.Fill(1);
    // Runs outside a render event, so the work may be unfinished when the shutdown arrives.
    const TexturePtr output = pass.Run(2);
    // This reference keeps the native texture alive through the shutdown, so that its 1 + 2 can
    // still be read and one live object is expected instead of none.
    const ComPtr<IUnknown> sampled = GetNativeResource(*output, &Unity());
    host.SendDeviceEvent(UnityDeviceEvent::Shutdown);
    EXPECT_EQ(host.ReadTexture(sampled.Get()).ToImage().At(0, 0)[0], 3);
    EXPECT_EQ(GetCounts().liveObjects, 1);
}

TEST_F(Direct3D12Renderer, AdoptsANativeTextureWithItsSizeAndFormat) {
    const Image pattern = MakePattern(6, 3);
    const TexturePtr original =
        Unity().AllocateTexture(6, 3, FromDxgiFormat(DXGI_FORMAT_R8G8B8A8_TYPELESS), {.renderTarget = true});
    TexturePtr adopted;
    // Nothing but the native object is passed in, so size and format must come from the resource.
    // Its format is typeless, which a view cannot use as it stands, hence the check for UNORM at
    // the end.
    ASSERT_TRUE(GetResourceRegistry().CreateTexture({.nativeObject = GetNativeResource(*original, &Unity())},
                                                    adopted));
    const TexturePtr copy = Unity().AllocateTexture(6, 3, TextureFormat::Rgba8, {.renderTarget = true});
    InRenderEvent([&] {
        // The adopted texture is first drawn into and then sampled, so both kinds of view are
        // exercised.
        ConvertFormatBlit(Unity(), *adopted, *UploadImage(Unity(), pattern), nullptr);
        ConvertFormatBlit(Unity(), *copy, *adopted, nullptr);
    });
    EXPECT_EQ(MaxDifference(Read(*copy), pattern), 0);
    EXPECT_EQ(ToDxgiFormat(adopted->format, true), DXGI_FORMAT_R8G8B8A8_UNORM);
}

TEST_F(Direct3D12Renderer, WhatItLacksIsRefusedAndSubmitsNothing) {
    const uint8_t rubbish[64] = {1, 2, 3};
    const TexturePtr texture =
        Unity().AllocateTexture(4, 4, TextureFormat::Bgra8, {.renderTarget = true, .mips = true});
    GpuMesh mesh;
    GpuShader shader;
    const int submittedLists = GetCounts().submittedLists;
    InRenderEvent([&] {
        EXPECT_FALSE(Unity().AllocateMesh({MeshVertexFlags::kTextureCoordinate, 4}, mesh));
        EXPECT_FALSE(Unity().UpdateTextureData(*texture, nullptr, TextureFormat::Bgra8, 0, 0, 0));
        // The rubbish may be turned down on loading or on running; a refusal at either step
        // satisfies the check.
        EXPECT_FALSE(Unity().LoadShader({ShaderStage::Compute, rubbish}, shader) &&
                     Unity().RunCompute(shader, 1, 1, 1));
        // With every call refused there is nothing recorded, and a flush of nothing must not
        // submit a list.
        Unity().Flush();
    });
    EXPECT_EQ(GetCounts().submittedLists, submittedLists);
    // Mips were asked for above, yet the native texture has a single level.
    EXPECT_EQ(host.ReadTexture(GetNativeTexturePointer(texture.get(), &Unity())).mipCount, 1);
    EXPECT_FALSE(Private().UsesKeyedMutexes());
    EXPECT_TRUE(GetRendererAdapter());
}

}  // namespace
}  // namespace Pelora::Testing
