/*
 * Runs the shared RendererSuite on Direct3D 11 and adds tests that look beneath the renderer at
 * native textures, bindings, reference counts and formats. The added tests load the plugin on a
 * new device for each test and reach the engine's side through the host's native device. Several
 * change state directly on the immediate context, so the order of binding, render event and query
 * matters in them.
 */
#include "tests/renderer/RendererSuite.h"
#include "tests/standins/validation/Direct3D11Validation.h"
#include "tests/support/Hooks.h"

namespace Pelora::Testing {
namespace {

// The factory is passed as a function, not a device, so the fixture makes a new one for each test.
// The back end's name becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(, RendererSuite, testing::Values(BackEnd{"Direct3D11", CreateEngineDevice11}),
                         [](const auto& instance) { return instance.param.name; });

// Loads and unloads the renderers around each test through its base, so no test sees the textures
// or bindings of another.
class Direct3D11Renderer : public testing::Test, protected LoadedRenderers {
protected:
    Direct3D11Renderer() : LoadedRenderers(CreateEngineDevice11()) {}
};

// A real level-9 device of Wine does not pass constant buffers on to a shader's level-9 form, so a
// better device is made to report that level.
TEST(Direct3D11Level9, BlitsThroughTheQuadMesh) {
    // The test does without the fixture, whose constructor would load the plugin before the
    // feature level could be hooked.
    auto device = CreateEngineDevice11();
    D3D_FEATURE_LEVEL (*realGetFeatureLevel)(ID3D11Device*) = nullptr;
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    HookMethod(
        QueryAs<ID3D11Device>(device->Native()).Get(), &ID3D11Device::GetFeatureLevel,
        +[](ID3D11Device*) { return D3D_FEATURE_LEVEL_9_3; }, realGetFeatureLevel);
    // Loading comes after the hook, so a level read during loading is already 9_3; the check below
    // confirms that the renderer took it in.
    LoadedRenderers renderers(std::move(device));
    Renderer& renderer = renderers.Unity();
    ASSERT_FALSE(renderer.HasFeatureLevel10());
    // The blit resources are released at the end of each round, so the second round must make them
    // anew. Its other seed gives it a different picture.
    for (const int seed : {1, 2}) {
        const Image pattern = MakePattern(16, 8, seed);
        const TexturePtr target =
            renderer.AllocateTexture(16, 8, TextureFormat::Bgra8, {.renderTarget = true});
        renderers.InRenderEvent(
            [&] { ConvertFormatBlit(renderer, *target, *UploadImage(renderer, pattern), nullptr); });
        EXPECT_EQ(MaxDifference(renderers.Read(*target), pattern), 0);
        ReleaseBlitResources(renderer);
    }
}

TEST_F(Direct3D11Renderer, EngineRenderTargetIsAsItWasAfterARenderEvent) {
    const auto device = QueryAs<ID3D11Device>(host.Device().Native());
    // The texture is typeless and only the view names a format, so the back buffer's format
    // checked below has to come from the view.
    const D3D11_TEXTURE2D_DESC description = {
        32, 16, 1, 1, DXGI_FORMAT_R8G8B8A8_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET};
    const D3D11_RENDER_TARGET_VIEW_DESC viewDescription = {DXGI_FORMAT_R8G8B8A8_UNORM,
                                                           D3D11_RTV_DIMENSION_TEXTURE2D};
    ComPtr<ID3D11Texture2D> texture;
    ComPtr<ID3D11RenderTargetView> engineTarget;
    ComPtr<ID3D11DeviceContext> context;
    ASSERT_HRESULT_SUCCEEDED(device->CreateTexture2D(&description, nullptr, &texture));
    ASSERT_HRESULT_SUCCEEDED(device->CreateRenderTargetView(texture.Get(), &viewDescription, &engineTarget));
    device->GetImmediateContext(&context);
    // Bound before the event starts, as the engine would leave it, because the event has to find
    // this target and put it back.
    context->OMSetRenderTargets(1, engineTarget.GetAddressOf(), nullptr);

    const TexturePtr target = Unity().AllocateTexture(4, 4, TextureFormat::Bgra8, {.renderTarget = true});
    InRenderEvent([&] {
        EXPECT_EQ(Unity().BackBuffer().width, 32u);
        EXPECT_EQ(Unity().BackBuffer().format, FromDxgiFormat(DXGI_FORMAT_R8G8B8A8_UNORM));
        // Draws into another target, which changes the binding; without that, the check after the
        // event would pass even if nothing were restored.
        ConvertFormatBlit(Unity(), *target, *UploadImage(Unity(), MakePattern(4, 4)), nullptr);
    });
    ComPtr<ID3D11RenderTargetView> bound;
    context->OMGetRenderTargets(1, &bound, nullptr);
    EXPECT_EQ(bound.Get(), engineTarget.Get());
}

// The blits run outside a render event, so no end of an event cleans up after them and the vertex
// constant buffer is still bound when the test asks for it.
TEST_F(Direct3D11Renderer, BlitLeavesNoConstantBufferAfterBothRenderersLetGo) {
    for (Renderer* renderer : {&Private(), &Unity()}) {
        const TexturePtr target =
            renderer->AllocateTexture(4, 4, TextureFormat::Bgra8, {.renderTarget = true});
        ConvertFormatBlit(*renderer, *target, *UploadImage(*renderer, MakePattern(4, 4)), nullptr);
    }
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<ID3D11Buffer> constants;
    QueryAs<ID3D11Device>(host.Device().Native())->GetImmediateContext(&context);
    // The query adds a reference for the test, which keeps the buffer alive long enough to count
    // the others.
    context->VSGetConstantBuffers(0, 1, &constants);
    ASSERT_TRUE(constants);
    // Unbinds the buffer, so that the context's binding is not what holds it when the count is
    // taken.
    context->ClearState();

    ReleaseBlitResources(Private());
    ReleaseBlitResources(Unity());
    // Reset returns the references that remain after its own is given up. Zero means that neither
    // renderer kept one.
    EXPECT_EQ(constants.Reset(), 0u);
}

TEST_F(Direct3D11Renderer, MipChainAveragesThePicture) {
    Image stripes(4, 4, {0, 0, 0, 255});
    // The width is even, so stepping by two colours columns 0 and 2 and leaves 1 and 3 black.
    for (size_t index = 0; index < stripes.pixels.size(); index += 2)
        stripes.pixels[index] = {200, 100, 50, 255};
    const TexturePtr texture = UploadImage(Unity(), stripes, {.renderTarget = true, .mips = true});
    Unity().RegenerateMips(*texture);
    // Level 2 of a 4 x 4 texture is a single pixel. Half the columns are black, so 200, 100, 50
    // average to 100, 50, 25, while alpha stays 255.
    EXPECT_LE(MaxDifference(Read(*texture, 2), Image(1, 1, {100, 50, 25, 255})), 1);
}

TEST_F(Direct3D11Renderer, SharedPixelsArriveOnlyWithTheKeyedMutex) {
    const Image pattern = MakePattern(4, 4);
    const TexturePtr shared = UploadImage(Private(), pattern, {.cpuWritable = true, .shared = true});
    const auto opened = QueryAs<ID3D11Texture2D>(GetNativeResource(*shared, &Unity()));
    ASSERT_TRUE(opened);
    // Only a read that Windows forbids can see that nothing has arrived.
    Direct3D11Validation::SetVerdict(Direct3D11Rules::Rule::CopyWithoutKeyedMutex,
                                     Direct3D11Validation::Verdict::Warn);
    // Reads the engine's native texture directly, without taking the mutex. The verdict is lowered
    // to a warning for this one read and raised again right after it.
    EXPECT_GT(MaxDifference(ReadTexels(opened.Get()).ToImage(), pattern), 0);
    Direct3D11Validation::SetVerdict(Direct3D11Rules::Rule::CopyWithoutKeyedMutex,
                                     Direct3D11Validation::Verdict::Fail);
    // Held to the end of the test, so it covers the read below.
    const RendererLock reading(&Unity(), shared.get());
    EXPECT_EQ(MaxDifference(Read(*shared), pattern), 0);
}

// Only the native object is handed over, so width and format must be found from the texture
// itself. The adopted record is declared after the original and is therefore destroyed before it.
TEST_F(Direct3D11Renderer, AdoptsANativeTextureWithItsSizeAndFormat) {
    const Image pattern = MakePattern(6, 3);
    const TexturePtr original = UploadImage(Unity(), pattern);
    TexturePtr adopted;
    ASSERT_TRUE(GetResourceRegistry().CreateTexture({.nativeObject = GetNativeResource(*original, nullptr)},
                                                    adopted));
    EXPECT_EQ(MaxDifference(Read(*adopted), pattern), 0);
    EXPECT_EQ(adopted->width, 6u);
    EXPECT_EQ(ToDxgiFormat(adopted->format, true), DXGI_FORMAT_R8G8B8A8_UNORM);
}

// The same sRGB request must yield the _SRGB format in linear colour and the plain one otherwise.
// The texture is allocated after the switch so that the mode is already in force.
TEST_F(Direct3D11Renderer, SrgbIsHonouredOnlyInLinearColour) {
    for (const bool linear : {false, true}) {
        Unity().SetLinearColour(linear);
        const TexturePtr texture = Unity().AllocateTexture(4, 4, TextureFormat::Bgra8, {.srgb = true});
        EXPECT_EQ(host.ReadTexture(GetNativeTexturePointer(texture.get(), &Unity())).format,
                  linear ? DXGI_FORMAT_B8G8R8A8_UNORM_SRGB : DXGI_FORMAT_B8G8R8A8_UNORM);
    }
}

// The bytes lack the header of compiled shader code, so loading must fail and leave the shader
// object without an instance.
TEST_F(Direct3D11Renderer, BadBytecodeLeavesNoShader) {
    const uint8_t rubbish[64] = {1, 2, 3};
    GpuShader shader;
    EXPECT_FALSE(Unity().LoadShader({ShaderStage::Pixel, rubbish}, shader));
    EXPECT_EQ(shader.CountInstances(), 0);
}

// The fixture has already loaded the plugin and made the private renderer. A second attempt at
// either must be refused, and the engine's renderer must stay the same object.
TEST_F(Direct3D11Renderer, TheFirstLoadWins) {
    const Renderer* first = &Unity();
    EXPECT_FALSE(OnPluginLoad({"again", false, host.Interfaces(), OnPluginUnload}));
    EXPECT_EQ(&Unity(), first);
    EXPECT_FALSE(CreateRenderer({.kind = RendererKind::Direct3D11}, PrivateRenderer()));
}

}  // namespace
}  // namespace Pelora::Testing
