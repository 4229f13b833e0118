#pragma once

// The tests that every back end must pass are instances of RendererSuite. A test program chooses the
// back ends with INSTANTIATE_TEST_SUITE_P.

#include "renderer/ConvertFormatBlit.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"
#include "tests/host/EngineHost.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {

inline constexpr uint8_t kAddOffsetShader[] = {
#include "shaders/AddOffset.inc"
};

// The renderer layer as a plugin has it: loaded into the host, with a private renderer beside it.
class LoadedRenderers {
public:
    explicit LoadedRenderers(std::unique_ptr<EngineDevice> device) : host(std::move(device)) {
        if (!OnPluginLoad({"test", true, host.Interfaces(), OnPluginUnload}))
            throw std::runtime_error("no renderer");
        CreateRenderer({.kind = RendererKind::Direct3D11,
                        .adapter = GetRendererAdapter().Get(),
                        .multithreadProtection = true,
                        .keyedMutexes = Unity().UsesKeyedMutexes()},
                       PrivateRenderer());
    }

    ~LoadedRenderers() {
        ReleaseBlitResources(Private());
        DestroyRenderer(PrivateRenderer());
        OnPluginUnload();
    }

    static Renderer& Unity() { return *GetUnityRenderer(); }
    static Renderer& Private() { return *GetPrivateRenderer(); }

    template <class Work>
    static void InRenderEvent(Work&& work) {
        ASSERT_TRUE(Unity().BeginRenderEvent());
        work();
        ASSERT_TRUE(Unity().EndRenderEvent(false));
    }

    Image Read(GpuTexture& texture, int mipLevel = 0) {
        return host.ReadTexture(GetNativeTexturePointer(&texture, &Unity()), mipLevel).ToImage();
    }

    EngineHost host;
};

struct BackEnd {
    const char* name;
    std::unique_ptr<EngineDevice> (*createDevice)();
};

class RendererSuite : public testing::TestWithParam<BackEnd>, protected LoadedRenderers {
protected:
    RendererSuite() : LoadedRenderers(GetParam().createDevice()) {}
};

// Every pixel differs from its neighbours, so a flip, a shift or a wrong pitch shows.
inline Image MakePattern(int width, int height, int seed = 0) {
    Image image(width, height);
    for (size_t index = 0; index < image.pixels.size(); ++index) {
        for (size_t channel = 0; channel < 4; ++channel) {
            image.pixels[index][channel] =
                static_cast<uint8_t>(index * (37 + 22 * channel) + 90 * channel + seed);
        }
    }
    return image;
}

inline TexturePtr UploadImage(Renderer& renderer, const Image& image,
                              TextureOptions options = {.cpuWritable = true}) {
    TexturePtr texture = renderer.AllocateTexture(image.width, image.height, TextureFormat::Rgba8, options);
    EXPECT_TRUE(renderer.UpdateTextureData(*texture, image.pixels.data(), TextureFormat::Rgba8, image.width,
                                           image.height, image.width * 4));
    return texture;
}

}  // namespace Pelora::Testing
