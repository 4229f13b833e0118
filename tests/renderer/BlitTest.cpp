/*
 * Draws small pictures of known pixels through ConvertFormatBlit and CarryPictureOver, reads the
 * targets back and compares them with pixels worked out on the CPU. The helpers build the source
 * bytes and the expected colours separately, so the two sides of a comparison share no arithmetic.
 * Sources are uploaded and drawn between the start and end of a render event, and the target is
 * read once the event is over. One step per channel is tolerated where a formula or block decoding
 * is involved, and none for plain copies.
 */
#include "renderer/FrameTexture.h"
#include "tests/renderer/RendererSuite.h"

#include <cmath>

namespace Pelora::Testing {
namespace {

using Colour = std::array<double, 4>;

// UploadPlane repeats the texel bytes to fill the plane. Format None stands for a plane that the
// case does not have.
struct Plane {
    TextureFormat format = TextureFormat::None;
    Bytes texel;  // or one whole block
};

// Every index is 0, so the block is its first end point throughout.
Bytes MakeBc4Block(uint8_t value) {
    return {value, 0, 0, 0, 0, 0, 0, 0};
}

// Packs the first end point as 5, 6 and 5 bits, low byte first: 20, 28 and 1 give 0xA381, stored
// as 0x81, 0xA3. The second end point stays 0.
Bytes MakeBc1Block(int red5, int green6, int blue5) {
    const int colour = red5 << 11 | green6 << 5 | blue5;
    return {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0};
}

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Low byte first. 150 << 8 is 38400, the ten-bit code 600 moved up by six bits, which is how P010
// holds a sample, so the 8-bit formula fits it too.
Bytes Word(int value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Colour FromYCoCg(double co, double cg, double scale, double y, double alpha) {
    co = (co - 128) / 255 / (scale / 8 + 1);
    cg = (cg - 128) / 255 / (scale / 8 + 1);
    return {y / 255 + co - cg, y / 255 + cg, y / 255 - co - cg, alpha / 255};
}

// From the luma weights of BT.709, or of BT.601, with 8-bit limited-range or full-range inputs.
Colour FromYuv(double y, double u, double v, YuvColour colour = {}) {
    const bool isSd = colour.matrix == YuvMatrix::Bt601;
    const double redWeight = isSd ? 0.299 : 0.2126;
    const double blueWeight = isSd ? 0.114 : 0.0722;
    const double luma = colour.isFullRange ? y / 255 : (y - 16) / 219;
    const double chromaSpan = colour.isFullRange ? 255 : 224;
    // With u and v at 128 both chroma terms vanish and the result is grey: y 200 in limited range
    // gives 184 / 219 = 0.84 in the three colour channels.
    const double red = luma + 2 * (1 - redWeight) * (v - 128) / chromaSpan;
    const double blue = luma + 2 * (1 - blueWeight) * (u - 128) / chromaSpan;
    // Green has no formula of its own; it is what is left of the luma once the weighted red and
    // blue are taken out.
    return {red, (luma - redWeight * red - blueWeight * blue) / (1 - redWeight - blueWeight), blue, 1};
}

// Rounds to 8 bits, first undoing the sRGB curve if asked: 0.5 becomes 128, or 55 in linear. Alpha
// is never put through the curve.
Pixel ToPixel(Colour colour, bool toLinear) {
    Pixel pixel;
    for (int channel = 0; channel < 4; ++channel) {
        // Colours may lie outside 0 to 1: YUV 20, 240, 16 has a red of about -0.77, which the cast
        // to a byte would wrap to 60 instead of 0.
        double value = std::clamp(colour[channel], 0.0, 1.0);
        if (toLinear && channel < 3)
            value = value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        pixel[channel] = static_cast<uint8_t>(std::lround(value * 255));
    }
    return pixel;
}

// Four by four texels of one value.
TexturePtr UploadPlane(Renderer& renderer, const Plane& plane) {
    if (plane.format == TextureFormat::None) return nullptr;
    // Four by four texels are a single block in a compressed format, so the upload then has one
    // row of one block, and the pitch is the block's size.
    const int side = IsBlockCompressed(plane.format) ? 1 : 4;
    Bytes bytes;
    for (int count = 0; count < side * side; ++count) bytes = Join(bytes, plane.texel);
    TexturePtr texture = renderer.AllocateTexture(4, 4, plane.format, {.cpuWritable = true});
    EXPECT_TRUE(renderer.UpdateTextureData(*texture, bytes.data(), plane.format, 4, side,
                                           side * static_cast<int>(plane.texel.size())));
    return texture;
}

TEST_P(RendererSuite, ConversionsMatchTheirFormulas) {
    using enum TextureFormat;
    constexpr YuvColour kFullRangeSd = {YuvMatrix::Bt601, true};
    // The 5, 6 and 5 bits 20, 28 and 1 widen to 165, 113 and 8.
    const Plane yCoCg = {Bc3NeverSrgb, Join(MakeBc4Block(140), MakeBc1Block(20, 28, 1))};
    // Cases without a colour of their own use the default YuvColour, both for the blit and in
    // FromYuv, so the two must be given together when a case differs.
    const struct {
        const char* name;
        Plane first;
        Plane second;
        Colour expected;
        YuvColour colour = {};
    } cases[] = {
        {"YCoCg", yCoCg, {}, FromYCoCg(165, 113, 8, 140, 255)},
        {"YCoCg with alpha", yCoCg, {Bc4, MakeBc4Block(77)}, FromYCoCg(165, 113, 8, 140, 77)},
        {"NV12", {A8, {120}}, {R8G8, {90, 170}}, FromYuv(120, 90, 170)},
        {"NV12 beyond the gamut", {A8, {20}}, {R8G8, {240, 16}}, FromYuv(20, 240, 16)},
        {"P010",
         {R16, Word(150 << 8)},
         {R16G16, Join(Word(160 << 8), Word(100 << 8))},
         FromYuv(150, 160, 100)},
        {"NV12 in BT.601, full range",
         {A8, {120}},
         {R8G8, {90, 170}},
         FromYuv(120, 90, 170, kFullRangeSd),
         kFullRangeSd},
        {"P010 in BT.601",
         {R16, Word(150 << 8)},
         {R16G16, Join(Word(160 << 8), Word(100 << 8))},
         FromYuv(150, 160, 100, {YuvMatrix::Bt601}),
         {YuvMatrix::Bt601}},
    };
    for (const bool linear : {false, true}) {
        // Set before the target and planes are allocated, so a whole round runs in one colour
        // mode.
        Unity().SetLinearColour(linear);
        for (const auto& c : cases) {
            const TexturePtr target = Unity().AllocateTexture(4, 4, Bgra8, {.renderTarget = true});
            InRenderEvent([&] {
                const TexturePtr first = UploadPlane(Unity(), c.first);
                const TexturePtr second = UploadPlane(Unity(), c.second);
                // A case without a second plane passes the first one again rather than null,
                // unlike the single-plane copies below.
                ConvertFormatBlit(Unity(), *target, *first, second ? second.get() : first.get(), c.colour);
            });
            EXPECT_LE(MaxDifference(Read(*target), Image(4, 4, ToPixel(c.expected, linear))), 1)
                << c.name << (linear ? ", linear" : "");
        }
    }
}

// The source was not allocated as sRGB, so linear colour must not bend its values. Rgba8 to Bgra8
// also swaps the byte order, which the comparison would show if it went wrong.
TEST_P(RendererSuite, CopyKeepsEveryPixelAlsoInLinearColour) {
    Unity().SetLinearColour(true);
    const Image pattern = MakePattern(13, 7);
    const TexturePtr target = Unity().AllocateTexture(13, 7, TextureFormat::Bgra8, {.renderTarget = true});
    InRenderEvent([&] { ConvertFormatBlit(Unity(), *target, *UploadImage(Unity(), pattern), nullptr); });
    EXPECT_EQ(MaxDifference(Read(*target), pattern), 0);
}

TEST_P(RendererSuite, BlockPaddingIsLeftOut) {
    // A 5 x 4 picture, padded to two blocks: four red columns, then one green and the padding.
    const Bytes blocks = Join(MakeBc1Block(31, 0, 0), MakeBc1Block(0, 63, 0));
    // The texture is 8 wide but the target only 5. Stretching the full width would sample column 3
    // at 3.5 * 8 / 5 = 5.6, inside the green block, and turn it green.
    const TexturePtr source = Unity().AllocateTexture(8, 4, TextureFormat::Bc1, {.cpuWritable = true});
    const TexturePtr target = Unity().AllocateTexture(5, 4, TextureFormat::Bgrx8, {.renderTarget = true});
    InRenderEvent([&] {
        // Width is the picture's 5, while rows and pitch count blocks: one row of two 8-byte
        // blocks.
        Unity().UpdateTextureData(*source, blocks.data(), TextureFormat::Bc1, 5, 1, 16);
        ConvertFormatBlit(Unity(), *target, *source, nullptr);
    });
    Image expected(5, 4, {255, 0, 0, 255});
    for (int y = 0; y < 4; ++y) expected.At(4, y) = {0, 255, 0, 255};
    EXPECT_LE(MaxDifference(Read(*target), expected), 1);
}

TEST_P(RendererSuite, ChromaPaddingIsLeftOut) {
    using enum TextureFormat;
    // A 3 x 2 picture in planes that cover whole chroma samples; the fourth column is black.
    const Bytes luma = {200, 200, 200, 16, 200, 200, 200, 16};
    const Bytes chroma = {128, 128, 128, 128};
    const TexturePtr lumaPlane = Unity().AllocateTexture(4, 2, A8, {.cpuWritable = true});
    const TexturePtr chromaPlane = Unity().AllocateTexture(2, 1, R8G8, {.cpuWritable = true});
    const TexturePtr target = Unity().AllocateTexture(3, 2, Bgra8, {.renderTarget = true});
    InRenderEvent([&] {
        Unity().UpdateTextureData(*lumaPlane, luma.data(), A8, 4, 2, 4);
        Unity().UpdateTextureData(*chromaPlane, chroma.data(), R8G8, 2, 1, 4);
        ConvertFormatBlit(Unity(), *target, *lumaPlane, chromaPlane.get());
    });
    EXPECT_LE(MaxDifference(Read(*target), Image(3, 2, ToPixel(FromYuv(200, 128, 128), false))), 1);
}

// BC4 has one channel, and an A8 target keeps only alpha, so the 99 must be moved there rather
// than stay in red.
TEST_P(RendererSuite, SingleChannelBlocksBecomeAlpha) {
    const TexturePtr target = Unity().AllocateTexture(4, 4, TextureFormat::A8, {.renderTarget = true});
    InRenderEvent([&] {
        ConvertFormatBlit(Unity(), *target, *UploadPlane(Unity(), {TextureFormat::Bc4, MakeBc4Block(99)}),
                          nullptr);
    });
    EXPECT_LE(MaxDifference(Read(*target), Image(4, 4, {0, 0, 0, 99})), 1);
}

TEST_P(RendererSuite, PictureIsCarriedOverIntoAnotherSize) {
    // A flat colour survives any filtering, so the exact comparison holds although 6 x 6 is
    // stretched unevenly to 20 x 12.
    const Pixel colour = {10, 200, 90, 255};
    // The second set of options does not ask for a render target, so carrying over has to work for
    // such a texture as well.
    for (const TextureOptions options :
         {TextureOptions{.renderTarget = true}, {.cpuWritable = true, .mips = true}}) {
        const TexturePtr larger = Unity().AllocateTexture(20, 12, TextureFormat::Bgra8, options);
        InRenderEvent(
            [&] { CarryPictureOver(Unity(), *larger, *UploadImage(Unity(), Image(6, 6, colour))); });
        EXPECT_EQ(MaxDifference(Read(*larger), Image(20, 12, colour)), 0);
    }
}

TEST_P(RendererSuite, BlitSurvivesTheOtherRendererLettingGo) {
    const Image pattern = MakePattern(8, 8);
    // The render event is the engine renderer's, whichever renderer does the blit.
    const auto blitOn = [&](Renderer& renderer) {
        TexturePtr target = renderer.AllocateTexture(8, 8, TextureFormat::Bgra8, {.renderTarget = true});
        InRenderEvent(
            [&] { ConvertFormatBlit(renderer, *target, *UploadImage(renderer, pattern), nullptr); });
        return target;
    };
    // Both renderers blit first so that each has had cause to make its blit resources. Releasing
    // the private one's must leave the engine's usable for the last blit.
    blitOn(Unity());
    blitOn(Private());
    ReleaseBlitResources(Private());
    EXPECT_EQ(MaxDifference(Read(*blitOn(Unity())), pattern), 0);
}

}  // namespace
}  // namespace Pelora::Testing
