/*
 * Draws one texture, or a pair of planes, over another with a shader chosen from their formats.
 * ConvertFormatBlit protects the device and makes sure that the textures exist; DrawConverted then
 * takes the blit's lock, prepares the shaders and constants, and draws. Shaders, mesh and
 * constants live in one shared BlitResources, with an instance for each renderer made on first
 * use. Device protection comes before the blit's lock, on drawing and on release alike; the
 * opposite order could deadlock two threads.
 */
#include "renderer/ConvertFormatBlit.h"

#include "platform/Immortal.h"
#include "renderer/BlitShaders.h"
#include "renderer/UnityGraphics.h"

#include <cstring>
#include <map>

namespace Pelora {
namespace {

constexpr uint8_t kTriangleShader[] = {
#include "shaders/FullScreenTriangle.inc"
};
constexpr uint8_t kQuadShader[] = {
#include "shaders/FullScreenQuad.inc"
};
constexpr uint8_t kCopyShader[] = {
#include "shaders/Copy.inc"
};

using Bytecode = std::span<const uint8_t>;
using ShaderCache = std::map<const uint8_t*, GpuShader>;  // by the address of the bytecode

// Shared by both renderers, which may blit at the same time. The lock is taken inside a device's
// multithread protection.
struct BlitResources {
    CriticalSection lock;
    GpuMesh quad;
    // Two floats, the part of the source that is shown across and down; rewritten for each blit.
    GpuConstantBuffer uvScale;
    GpuConstantBuffer yuvToRgb;
    GpuShader vertexShader;
    ShaderCache pixelShaders;
};

Immortal<BlitResources> blit;

// The pair of formats decides, not a flag from the caller. BC4 into A8 is tested first, so it wins
// whether or not there is a second source. BC3 given as its own second source is not BC4, and so
// becomes YCoCg without alpha.
Conversion ChooseConversion(const GpuTexture& destination, const GpuTexture& source,
                            const GpuTexture* second) {
    using enum TextureFormat;
    if (source.format == Bc4 && destination.format == A8) return Conversion::RedToAlpha;
    if (!second) return Conversion::Copy;
    switch (source.format) {
    case Bc3:
    case Bc3NeverSrgb: return second->format == Bc4 ? Conversion::YCoCgWithAlpha : Conversion::YCoCg;
    case A8:
    case R8G8: return Conversion::Nv12;
    case R16:
    case R16G16: return Conversion::P010;
    default: return Conversion::Copy;
    }
}

bool PrepareQuad(Renderer& renderer) {
    // In strip order: the first three corners make one half of the unit square, and the last three
    // make the other.
    constexpr float kCorners[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    // An instance on this renderer means that the corners were filled in before, and they do not
    // change.
    if (blit->quad.FindInstance(renderer)) return true;
    blit->quad.vertices.clear();  // the other renderer may have filled them
    if (!renderer.AllocateMesh({MeshVertexFlags::kTextureCoordinate, std::size(kCorners)}, blit->quad))
        return false;
    std::memcpy(blit->quad.vertices.data(), kCorners, sizeof(kCorners));
    blit->quad.MarkInstancesDirty();
    return true;
}

bool PrepareShader(Renderer& renderer, GpuShader& shader, ShaderStage stage, Bytecode bytecode) {
    return shader.FindInstance(renderer) || renderer.LoadShader({stage, bytecode}, shader);
}

bool IsYuv(Conversion conversion) {
    return conversion == Conversion::Nv12 || conversion == Conversion::P010;
}

// Runs under the blit's lock, since it writes the shared scale.
bool PrepareVertexStage(Renderer& renderer, Conversion conversion, const GpuTexture& destination,
                        const GpuTexture& source) {
    const bool usesQuad = !renderer.HasFeatureLevel10();
    GpuShader& shader = blit->vertexShader;
    if (usesQuad && !PrepareQuad(renderer)) return false;
    if (!PrepareShader(renderer, shader, ShaderStage::Vertex,
                       usesQuad ? Bytecode(kQuadShader) : kTriangleShader)) {
        return false;
    }
    // Releasing the shader on either renderer empties this list for both.
    if (shader.constantBuffers.empty() && !shader.AddConstantBuffer(blit->uvScale)) return false;

    // A plain copy of an uncompressed source shows all of it, stretched to fit. Otherwise the
    // padding has to stay out of the picture: a 1918 by 1078 destination with a BC3 source of 1920
    // by 1080 gets 1918 / 1920 = 0.9990 across and 1078 / 1080 = 0.9981 down.
    float scale[2] = {1, 1};
    if (IsBlockCompressed(source.format) || IsYuv(conversion)) {
        scale[0] = static_cast<float>(destination.width) / static_cast<float>(source.width);
        scale[1] = static_cast<float>(destination.height) / static_cast<float>(source.height);
    }
    return blit->uvScale.SetData(scale, sizeof(scale));
}

// P010 holds 10-bit codes in 16-bit channels.
bool PrepareColour(GpuShader& shader, Conversion conversion, YuvColour colour) {
    if (!IsYuv(conversion)) return true;
    // Each YUV pixel shader lists the same buffer, added once. The rows are set on each blit,
    // because the previous one may have had another colour or bit depth.
    if (shader.constantBuffers.empty() && !shader.AddConstantBuffer(blit->yuvToRgb)) return false;
    const YuvToRgbRows rows =
        conversion == Conversion::P010 ? MakeYuvToRgbRows(colour, 10, 16) : MakeYuvToRgbRows(colour, 8, 8);
    return blit->yuvToRgb.SetData(rows.data(), sizeof(rows));
}

GpuShader* PreparePixelShader(Renderer& renderer, Conversion conversion, YuvColour colour) {
    Bytecode bytecode = FindConversionShader(conversion, renderer.UsesLinearColour());
    // The conversion stays as chosen even when its shader is absent, so the scale above still
    // leaves out the padding of a compressed source.
    if (bytecode.empty()) bytecode = kCopyShader;
    // The first use of a key inserts an empty shader, which can throw for want of memory. A map
    // does not move its elements, so the pointer holds while other shaders are added.
    GpuShader* shader = GuardOr(nullptr, [&] { return &blit->pixelShaders[bytecode.data()]; });
    const bool isReady = shader && PrepareShader(renderer, *shader, ShaderStage::Pixel, bytecode) &&
                         PrepareColour(*shader, conversion, colour);
    return isReady ? shader : nullptr;
}

void DrawConverted(Renderer& renderer, GpuTexture& destination, GpuTexture& source, GpuTexture* secondSource,
                   YuvColour colour) {
    // Held until the draw is issued: the other renderer would otherwise overwrite the scale and
    // colour between their preparation and their use.
    std::lock_guard hold(blit->lock);
    const Conversion conversion = ChooseConversion(destination, source, secondSource);
    GpuShader* pixelShader = PreparePixelShader(renderer, conversion, colour);
    // Everything that can fail here comes before the first binding, so a failed blit leaves the
    // renderer's state as it was.
    if (!pixelShader || !PrepareVertexStage(renderer, conversion, destination, source)) return;

    const bool usesQuad = !renderer.HasFeatureLevel10();
    renderer.SetRenderTarget(&destination);
    renderer.SetTexture(&source, 0, ResourceUsage::Read);
    // A source that is its own second source only serves to choose the conversion; slot 1 is then
    // left empty.
    renderer.SetTexture(secondSource == &source ? nullptr : secondSource, 1, ResourceUsage::Read);
    renderer.SetShader(ShaderStage::Vertex, &blit->vertexShader);
    renderer.SetShader(ShaderStage::Pixel, pixelShader);
    renderer.SetViewport(0, 0, static_cast<int32_t>(destination.width),
                         static_cast<int32_t>(destination.height));
    renderer.SetMesh(usesQuad ? &blit->quad : nullptr);
    // Three vertices without a mesh make the triangle at feature level 10 and above. Lower levels
    // cannot number vertices in the shader, so they read four corners from the quad.
    renderer.DrawMesh(Topology::TriangleStrip, usesQuad ? 4 : 3, 0);
    renderer.SetBlendState(RenderState::BlendEnable, 0);
    renderer.ClearBindings();
}

}  // namespace

void ConvertFormatBlit(Renderer& renderer, GpuTexture& destination, GpuTexture& source,
                       GpuTexture* secondSource, YuvColour colour) {
    const RendererLock protection(&renderer);
    // The second source may be null, and is then passed over.
    for (GpuTexture* texture : {&destination, &source, secondSource}) {
        if (texture && !renderer.EnsureTexture(*texture)) return;
    }
    DrawConverted(renderer, destination, source, secondSource, colour);

    // A Direct3D 12 engine reads on a queue of its own, and no keyed mutex orders that after the work
    // of another device. Its own renderer's work needs no flush: the render event ends by waiting for it.
    const auto unityRenderer = GetUnityRenderer();
    if (unityRenderer && unityRenderer->Kind() == RendererKind::Direct3D12 &&
        unityRenderer.get() != &renderer)
        renderer.Flush();
}

void ReleaseBlitResources(Renderer& renderer) {
    const RendererLock protection(&renderer);
    // Declared between the two locks on purpose. Locals end in reverse order, so the shaders go
    // after the blit's lock is released but while the device is still protected.
    ShaderCache pixelShaders;  // its end releases them on every renderer, outside the blit's lock
    std::lock_guard hold(blit->lock);
    renderer.ReleaseShader(blit->vertexShader);
    renderer.ReleaseMesh(blit->quad);
    // The shader no longer lists its constants when the other renderer let go first.
    for (GpuConstantBuffer* constants : {&blit->uvScale, &blit->yuvToRgb}) {
        renderer.ReleaseResource(*constants);
        // Assigning a new vector gives the memory back, where clear() would keep it.
        constants->data = std::vector<std::byte>();
    }
    // From here the shared cache is empty, and a blit on either renderer starts by loading its
    // shader again.
    pixelShaders.swap(blit->pixelShaders);
}

}  // namespace Pelora
