/*
 * Feeds hand-made Hap frames to a sink as samples with a time, presents them by that time, and
 * compares the output texture with a reference decode or checks which requests are refused. The
 * path is the same throughout: queue a frame, attach a renderer, then ask for one exact time. Two
 * of the tests share the fixture's small sink, whose pool of two frames decides which frames find
 * room.
 */
#include "PeloraVideoDesktop/hap/HapSinkFromMFT.h"

#include "PeloraVideoDesktop/hap/HapTextureSet.h"
#include "tests/hap/DecoderClient.h"
#include "tests/hap/HapClips.h"
#include "tests/renderer/RendererSuite.h"

namespace Pelora::Testing {
namespace {

using Quen::HapFormat;
using Quen::VideoTransforms::HapSinkFromMFT;

class HapSink : public testing::Test, protected LoadedRenderers {
protected:
    HapSink() : LoadedRenderers(CreateEngineDevice11()) {}

    static void Queue(HapSinkFromMFT& sink, const Bytes& frame, int64_t timeHns) {
        // The sample is a temporary that lives until the end of this statement, so the sink has to
        // be done with it by then or hold its own reference.
        sink.DecodeAndQueue(MakeFrameSample(frame, timeHns).Get());
    }

    // Tests queue this one frame under several times, so only the time tells the queued frames
    // apart.
    const MovClip clip_ = MakeHapClip(kHapVariants[0], 8, 8, 1);
    HapSinkFromMFT sink_{{.width = 8, .height = 8, .maximumFrameCount = 2}, HapFormat::Hap1};
};

// The colours go to linear and back on the way, and must come out as they went in.
TEST_F(HapSink, StoresTheSamePicturesInALinearColourProject) {
    // Set before the renderer is attached, so that the sink's textures are created for linear
    // colour.
    Unity().SetLinearColour(true);
    for (const HapVariant& variant : kHapVariants) {
        SCOPED_TRACE(variant.fourCc);
        // Neither 21 nor 6 is a multiple of four: the picture needs 6 by 2 blocks, and the last
        // ones are partly outside it.
        const MovClip clip = MakeHapClip(variant, 21, 6, 1);
        HapSinkFromMFT sink({.width = 21, .height = 6}, variant.format);
        sink.AttachRenderer(Unity(), false);
        Queue(sink, clip.frames[0], 5);
        InRenderEvent([&] { EXPECT_TRUE(sink.PresentFrameAtTime(5)); });
        ASSERT_TRUE(sink.OutputTexture());
        EXPECT_TRUE(sink.OutputTexture()->HasFlag(TextureFlags::kSrgb));
        EXPECT_LE(MaxDifference(Read(*sink.OutputTexture()), DecodeReferencePictures(variant, clip).at(0)),
                  kHapTolerance);
    }
}

TEST_F(HapSink, PresentsOnlyAReadyFrameOfExactlyThatTimeOnceAttached) {
    Queue(sink_, clip_.frames[0], 10);
    EXPECT_FALSE(sink_.PresentFrameAtTime(10));
    sink_.AttachRenderer(Unity(), false);
    EXPECT_FALSE(sink_.PresentFrameAtTime(10));
    // The two refused calls must leave no trace, neither a time nor a texture.
    EXPECT_EQ(sink_.LastPresentedTime(), kNoTime);
    EXPECT_FALSE(sink_.OutputTexture());

    // Three bytes are less than the four of the shortest section header. The damaged frame must
    // not keep a place in the pool: 20 and 30 need both, and 40 then finds none.
    Queue(sink_, {1, 2, 3}, 15);
    for (const int64_t timeHns : {20, 30, 40}) Queue(sink_, clip_.frames[0], timeHns);
    EXPECT_FALSE(sink_.PresentFrameAtTime(15)) << "damaged";
    EXPECT_FALSE(sink_.PresentFrameAtTime(19));
    EXPECT_TRUE(sink_.PresentFrameAtTime(20));
    sink_.FlushFrames();
    EXPECT_FALSE(sink_.PresentFrameAtTime(30)) << "flushed";
    EXPECT_FALSE(sink_.PresentFrameAtTime(40)) << "found the pool exhausted";
    // Flushing and refused requests leave the last presented time alone. Both pool frames are
    // free, so the picture on show does not occupy one.
    EXPECT_EQ(sink_.LastPresentedTime(), 20);
    EXPECT_EQ(sink_.Pool().CountAvailableFrames(), 2);
}

TEST_F(HapSink, KeepsToItsFirstRendererAndOutlivesIt) {
    RendererHolder holder;
    ASSERT_TRUE(CreateRenderer({.kind = RendererKind::Direct3D11}, holder));
    sink_.AttachRenderer(*holder.Get(), false);
    sink_.AttachRenderer(Unity(), true);
    Queue(sink_, clip_.frames[0], 1);
    // Queued while the renderer still exists, so that the refusal below comes from the lost
    // renderer and not from a missing frame.
    Queue(sink_, clip_.frames[0], 2);
    ASSERT_TRUE(sink_.PresentFrameAtTime(1));
    EXPECT_TRUE(sink_.OutputTexture()->FindInstance(*holder.Get()));
    EXPECT_FALSE(sink_.OutputTexture()->FindInstance(Unity()));

    DestroyRenderer(holder);
    EXPECT_FALSE(sink_.PresentFrameAtTime(2));
}

TEST_F(HapSink, ATextureSetOfAnUnknownVariantStaysEmpty) {
    Quen::HapTextureSet textures(HapFormat{7}, 4, 4);
    textures.CreateTextures(Unity(), false);
    // The null pointer also checks that nothing is read when there is no texture to fill.
    textures.Upload(Unity(), nullptr);
    EXPECT_FALSE(textures.ShownTexture());
}

}  // namespace
}  // namespace Pelora::Testing
