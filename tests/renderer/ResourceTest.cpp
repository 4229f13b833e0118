/*
 * Checks how textures, buffers and shaders live and die: uploads, copies, sharing between the two
 * devices, read-back and release. GPU work mostly runs inside render events, and several tests
 * depend on what an event leaves for the next one, so their events cannot be merged. Tests of
 * lifetime count the instances of a record and the records that the registry still keeps.
 */
#include "renderer/CopyRows.h"
#include "tests/renderer/RendererSuite.h"

namespace Pelora::Testing {
namespace {

// Covers sources with and without CPU access, since both must upload alike. The temporary source
// lives until the copy call's statement is over.
TEST_P(RendererSuite, UploadsAndCopiesKeepEveryPixel) {
    const Image pattern = MakePattern(9, 5);
    for (const bool cpuWritable : {false, true}) {
        const TexturePtr copy = Unity().AllocateTexture(9, 5, TextureFormat::Rgba8, {});
        InRenderEvent([&] {
            EXPECT_TRUE(Unity().CopyTextureResource(
                *copy, *UploadImage(Unity(), pattern, {.cpuWritable = cpuWritable})));
        });
        EXPECT_EQ(MaxDifference(Read(*copy), pattern), 0);
    }
}

TEST_P(RendererSuite, ClearGivesTransparentBlack) {
    TexturePtr target;
    InRenderEvent([&] {
        // Starts from a pattern that is not blank, so a clear that did nothing would show.
        target = UploadImage(Unity(), MakePattern(4, 4), {.renderTarget = true});
        Unity().SetRenderTarget(target.get());
        Unity().ClearRenderTarget();
        Unity().ClearBindings();
    });
    EXPECT_EQ(MaxDifference(Read(*target), Image(4, 4)), 0);
}

TEST_P(RendererSuite, TextureWrittenOnThePrivateDeviceReachesTheEngine) {
    const TexturePtr shared =
        Private().AllocateTexture(8, 6, TextureFormat::Bgra8, {.renderTarget = true, .shared = true});
    ASSERT_TRUE(shared && Unity().EnsureTexture(*shared));
    // One instance on the private device and one that EnsureTexture opened on the engine's.
    EXPECT_EQ(GetTextureInstanceCount(*shared), 2);
    // The second round shows that later writes arrive too, not just what the texture held when
    // first read.
    for (const int seed : {1, 2}) {
        const Image pattern = MakePattern(8, 6, seed);
        {
            const RendererLock writing(&Private(), shared.get());
            ConvertFormatBlit(Private(), *shared, *UploadImage(Private(), pattern), nullptr);
            // Submits the drawing before the lock ends; otherwise the engine could take the mutex
            // while the commands are still queued.
            Private().Flush();
        }
        // Lasts to the end of the round, which lets the private renderer lock the texture again in
        // the next.
        const RendererLock reading(&Unity(), shared.get());
        EXPECT_EQ(MaxDifference(Read(*shared), pattern), 0);
    }
}

// One buffer and one constant buffer are rewritten between two dispatches, and the outputs are
// read only after both. If a rewrite reached back to the earlier dispatch, the first output would
// hold the second's numbers.
TEST_P(RendererSuite, EachDispatchSeesItsOwnBufferAndConstants) {
    GpuConstantBuffer constants;
    GpuShader shader;
    GpuBuffer buffer;
    ASSERT_TRUE(Unity().LoadShader({ShaderStage::Compute, kAddOffsetShader}, shader));
    ASSERT_TRUE(shader.AddConstantBuffer(constants));
    ASSERT_TRUE(Unity().AllocateBuffer({.byteSize = 8}, buffer));

    std::vector<TexturePtr> outputs;
    InRenderEvent([&] {
        for (const uint32_t offset : {100u, 200u}) {
            // Offset 100 goes with values 1 and 20, giving 101 and 120; offset 200 goes with 2 and
            // 20, giving 202 and 220.
            const uint32_t values[] = {offset / 100, 20};
            outputs.push_back(Unity().AllocateTexture(2, 1, TextureFormat::Rgba8, {.unorderedAccess = true}));
            constants.SetData(&offset, sizeof(offset));
            EXPECT_TRUE(Unity().UpdateBuffer(buffer, values, sizeof(values)));
            Unity().SetTexture(outputs.back().get(), 0, ResourceUsage::ReadWrite);
            Unity().SetComputeResource(&buffer, 0, ResourceUsage::Read);
            EXPECT_TRUE(Unity().RunCompute(shader, 2, 1, 1));
            Unity().ClearBindings();
        }
    });
    EXPECT_EQ(Read(*outputs[0]).pixels, (std::vector<Pixel>{{101, 0, 0, 255}, {120, 0, 0, 255}}));
    EXPECT_EQ(Read(*outputs[1]).pixels, (std::vector<Pixel>{{202, 0, 0, 255}, {220, 0, 0, 255}}));

    // Twelve bytes do not fit the buffer of 8, so the update must be refused rather than cut
    // short.
    const uint32_t tooMany[3] = {};
    EXPECT_FALSE(Unity().UpdateBuffer(buffer, tooMany, sizeof(tooMany)));
    EXPECT_TRUE(Unity().ReleaseShader(shader));
    // The released shader must also let go of the constant buffer that was added to it.
    EXPECT_EQ(constants.useCount, 0);
    // A dispatch that fails for want of a shader must not leave the renderer in its compute state
    // either.
    EXPECT_FALSE(Unity().RunCompute(shader, 1, 1, 1));
    EXPECT_FALSE(Unity().CurrentState().IsCompute());
}

// Failure shows in different ways: an empty buffer returns false, an unusable format has no native
// texture, and a size of zero gives no texture at all.
TEST_P(RendererSuite, WhatCannotBeMadeLeavesNoInstance) {
    GpuBuffer buffer;
    EXPECT_FALSE(Unity().AllocateBuffer({.byteSize = 0}, buffer));
    EXPECT_EQ(buffer.CountInstances(), 0);

    const TexturePtr formatless = Unity().AllocateTexture(4, 4, static_cast<TextureFormat>(16), {});
    EXPECT_EQ(GetNativeTexturePointer(formatless.get(), &Unity()), nullptr);
    EXPECT_FALSE(Unity().AllocateTexture(0, 0, TextureFormat::Bgra8, {}));
}

// With a latency of 1, a map shows the picture written one event earlier: the first call has
// nothing to show, the second writes picture 1 and returns picture 0.
TEST_P(RendererSuite, ReadBackLagsByItsLatency) {
    std::vector<Image> written;
    const TexturePtr texture = Unity().AllocateTexture(5, 3, TextureFormat::Rgba8, {});
    const auto writeAndMap = [&](int32_t latency) {
        // The seed is the number of pictures written so far, so no two are alike and a wrong lag
        // cannot pass.
        written.push_back(MakePattern(5, 3, static_cast<int>(written.size())));
        Image mapped;
        InRenderEvent([&] {
            Unity().UpdateTextureData(*texture, written.back().pixels.data(), TextureFormat::Rgba8, 5, 3, 20);
            int32_t pitch = 0;
            const void* bytes = Unity().MapTexture(*texture, pitch, latency);
            // Null means that nothing is ready yet. The image stays empty, and there is no mapping
            // to undo.
            if (!bytes) return;
            mapped = Image(5, 3);
            // Rows are packed to 5 * 4 = 20 bytes in the image, but the mapped rows may lie
            // further apart, hence the separate pitch.
            CopyRows(mapped.pixels.data(), 20, 3, bytes, pitch, 3);
            EXPECT_TRUE(Unity().UnmapTexture(*texture));
        });
        return mapped;
    };
    EXPECT_TRUE(writeAndMap(1).pixels.empty());
    for (const int shown : {0, 1, 2}) {
        const Image mapped = writeAndMap(1);
        EXPECT_EQ(MaxDifference(mapped, written[shown]), 0);
    }
    EXPECT_TRUE(writeAndMap(2).pixels.empty()) << "the ring does not grow";
}

TEST_P(RendererSuite, TextureReleasedInsideARenderEventGoesAtTheNext) {
    ResourceRegistry& registry = GetResourceRegistry();
    // Ownership is taken from the smart pointer, because the test destroys the texture by hand.
    GpuTexture* texture = Unity().AllocateTexture(4, 4, TextureFormat::Bgra8, {}).release();
    InRenderEvent([&] {
        Unity().SetTexture(texture, 0, ResourceUsage::Read);
        // Destroyed while bound, and twice, yet the registry must keep the record only once.
        DestroyResource(texture);
        DestroyResource(texture);
    });
    registry.CollectGarbage();
    // Must stop the test on failure, as the next line reads the record through a bare pointer.
    ASSERT_EQ(registry.CountKept(), 1u);
    EXPECT_EQ(GetTextureInstanceCount(*texture), 1);
    EXPECT_EQ(Unity().CurrentState().CountTextures(), 0u);

    // An empty event is enough to carry out the deferred release, after which the registry can
    // drop the record.
    InRenderEvent([] {});
    registry.CollectGarbage();
    EXPECT_EQ(registry.CountKept(), 0u);
}

// The registry frees a record without instances at once, so the renderer must not remember it.
TEST_P(RendererSuite, TextureThatWasNeverMadeIsNotDeferred) {
    // No instance exists until EnsureTexture makes one, so the release has nothing to do and
    // returns false. Had the renderer noted it for later, the next event would destroy the
    // instance made in the meantime.
    const TexturePtr texture = Unity().AllocateTexture(4, 4, TextureFormat::Bgra8, {});
    InRenderEvent([&] { EXPECT_FALSE(Unity().ReleaseTexture(*texture)); });
    ASSERT_TRUE(Unity().EnsureTexture(*texture));
    InRenderEvent([] {});
    EXPECT_EQ(GetTextureInstanceCount(*texture), 1);
}

TEST_P(RendererSuite, RecordsOutliveTheDeviceShutdown) {
    TexturePtr shared =
        Private().AllocateTexture(4, 4, TextureFormat::Bgra8, {.renderTarget = true, .shared = true});
    GpuBuffer buffer;
    ASSERT_TRUE(Unity().EnsureTexture(*shared) && Unity().AllocateBuffer({.byteSize = 16}, buffer));
    // Left locked on purpose: the shutdown happens while the engine's renderer holds the mutex.
    Unity().LockTexture(shared.get(), 0);
    InRenderEvent([] { UploadImage(Unity(), MakePattern(2, 2)); });  // leaves a deferred release
    // A weak pointer watches the renderer without keeping it alive past the shutdown.
    const std::weak_ptr<Renderer> renderer = GetUnityRenderer();

    // A coming reset must not end the renderer; only the shutdown does.
    host.SendDeviceEvent(UnityDeviceEvent::BeforeReset);
    EXPECT_FALSE(renderer.expired());
    host.SendDeviceEvent(UnityDeviceEvent::Shutdown);
    EXPECT_TRUE(renderer.expired());
    // The private device's instance remains, while the buffer, which existed only on the engine's
    // device, has none.
    EXPECT_EQ(GetTextureInstanceCount(*shared), 1);
    EXPECT_EQ(buffer.CountInstances(), 0);

    {
        // Succeeds only if the shutdown gave up the engine's lock. The scope ends before the
        // texture is reset, so the lock never outlives it.
        const RendererLock isFreeAgain(&Private(), shared.get());
    }
    shared.reset();
    GetResourceRegistry().CollectGarbage();
    EXPECT_EQ(GetResourceRegistry().CountKept(), 0u);
}

}  // namespace
}  // namespace Pelora::Testing
