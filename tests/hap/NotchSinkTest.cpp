/*
 * Sends random NotchLC pictures through the sink and compares the texels with the colours that the
 * picture itself computes, or with FFmpeg's decode. Each test makes a sink, queues samples and
 * presents them by time. Queue needs no renderer, and Present attaches one, so the first frame is
 * decoded without it and later ones with it. The pool of three frames is part of what is tested:
 * its count shows which frames were accepted.
 */
#include "PeloraVideoDesktop/hap/NotchSinkFromMFT.h"

#include "tests/hap/DecoderClient.h"
#include "tests/hap/NotchWriter.h"
#include "tests/movsource/MovWriter.h"
#include "tests/renderer/RendererSuite.h"
#include "tests/support/TestMedia.h"

#include <cmath>

namespace Pelora::Testing {
namespace {

using Quen::VideoTransforms::NotchSinkFromMFT;

// In steps of each channel: ten bits of colour and two of alpha.
double MaxError(const Texels& texels, const NotchPicture& picture) {
    double error = 0;
    for (int y = 0; y < picture.height; ++y) {
        // Rows are found by their pitch, which may be larger than four bytes a pixel.
        const auto* row = reinterpret_cast<const uint32_t*>(&texels.bytes.at(y * texels.rowPitch));
        for (int x = 0; x < picture.width; ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                const uint32_t largest = channel == 3 ? 3 : 1023;
                // The product binds before the shift and the shift before the mask, so the
                // channels start at bits 0, 10, 20 and 30. Alpha keeps two bits, hence the mask of
                // 3.
                const uint32_t stored = row[x] >> 10 * channel & largest;
                // The expected value is a double, so the subtraction is done in double and cannot
                // wrap below zero.
                error = std::max(error, std::abs(stored - picture.At(x, y)[channel] * largest));
            }
        }
    }
    return error;
}

// Half a step is what rounding to the nearest value costs; the rest allows for small differences
// in the arithmetic.
constexpr double kRounding = 0.6;

Bytes MakeSample(const NotchPicture& picture, NotchPacking packing = NotchPacking::Lz4) {
    return PackNotchFrame(WriteNotchFrame(picture), packing);
}

class NotchSink : public RendererSuite {
protected:
    // Media Foundation has to be started before the tests make samples with it.
    NotchSink() { MFStartup(MF_VERSION); }

    void MakeSink(int width, int height) {
        // Replaces any earlier sink, so each call starts with a full pool of three frames, no
        // renderer and nothing presented.
        sink.emplace(Quen::VideoTransforms::VideoSinkSettings{width, height, 1, 3});
    }
    void Queue(const Bytes& sample, int64_t timeHns) {
        sink->DecodeAndQueue(MakeFrameSample(sample, timeHns).Get());
    }

    Texels Present(int64_t timeHns) {
        InRenderEvent([&] {
            sink->AttachRenderer(Unity(), false);
            EXPECT_TRUE(sink->PresentFrameAtTime(timeHns));
        });
        // Read after the render event has returned, when the frame is already in the texture.
        return host.ReadTexture(GetNativeTexturePointer(sink->OutputTexture(), &Unity()));
    }

    std::optional<NotchSinkFromMFT> sink;
};

// 1100 pixels are five chunks of the bitfield pass, the last one partial. The frame is decoded before there
// is a renderer, as the first frames of every clip are.
TEST_P(NotchSink, DecodesEveryLayoutToTenBits) {
    const struct {
        int width, height;
        bool hasAlpha;
    } cases[] = {{256, 32, false}, {1100, 20, true}, {273, 35, true}, {45, 107, false}};
    // Apart from the first, the sizes do not fill their last areas of 16 by 16: 273 by 35 leaves
    // one column and three rows over, 45 by 107 leaves 13 and 11.
    for (const auto& [width, height, hasAlpha] : cases) {
        const NotchPicture picture = NotchPicture::MakeRandom(width, height, hasAlpha, width);
        MakeSink(width, height);
        Queue(MakeSample(picture), 0);
        const Texels texels = Present(0);
        ASSERT_EQ(std::tuple(texels.format, texels.width, texels.height),
                  std::tuple(DXGI_FORMAT_R10G10B10A2_UNORM, width, height));
        EXPECT_LE(MaxError(texels, picture), kRounding) << width;
    }
}

// FFmpeg decodes no stored frame correctly, and refuses some valid LZF payloads: mind that when changing a
// seed.
TEST_P(NotchSink, AgreesWithFfmpeg) {
    MakeSink(275, 37);
    MovClip clip = {"nclc", 275, 37};
    const NotchPicture pictures[] = {NotchPicture::MakeRandom(275, 37, false, 3),
                                     NotchPicture::MakeRandom(275, 37, true, 2).WithFlatAlpha()};
    clip.frames = {MakeSample(pictures[0], NotchPacking::Lzf), MakeSample(pictures[1], NotchPacking::Lz4)};
    const std::vector<Image> references = DecodeFrames(WriteTemporary("clip.mov", WriteMov(clip)));
    // Stops here if FFmpeg refused a frame, as the loop would then read past the references.
    ASSERT_EQ(references.size(), 2u);
    for (int index = 0; index < 2; ++index) {
        Queue(clip.frames[index], index);
        EXPECT_LE(pictures[index].MaxDifferenceOnSamples(Present(index).ToImage(), references[index]), 2);
    }
}

TEST_P(NotchSink, FollowsAlphaAndSizeFromFrameToFrameAndRefusesLargerFrames) {
    MakeSink(64, 32);
    // The limit holds for each side and not for the area: 32 by 33 has fewer pixels than 64 by 32
    // but is too high. The last entry checks that the full size still works after a smaller frame.
    const struct {
        int width, height;
        bool hasAlpha, isAccepted;
    } frames[] = {{64, 32, false, true}, {64, 32, true, true}, {68, 32, false, false}, {32, 33, false, false},
                  {0, 0, false, false},  {40, 16, true, true}, {64, 32, false, true}};
    int64_t time = 0;
    for (const auto& [width, height, hasAlpha, isAccepted] : frames) {
        // Also moves the clock: the first frame has time 1, and each frame its own time and seed.
        SCOPED_TRACE(++time);
        const NotchPicture picture = NotchPicture::MakeRandom(width, height, hasAlpha, time);
        Queue(MakeSample(picture), time);
        // A refused frame must give its place back at once. An accepted one holds a place until it
        // is presented below, so each round starts with three again.
        EXPECT_EQ(sink->Pool().CountAvailableFrames(), isAccepted ? 2 : 3);
        if (isAccepted) EXPECT_LE(MaxError(Present(time), picture), kRounding);
    }
}

// The private renderer is protected against several threads, so its frames are uploaded as they are decoded.
TEST_P(NotchSink, KeepsUploadedFramesApartAndOutlivesItsRenderer) {
    MakeSink(48, 32);
    std::vector<NotchPicture> pictures;
    for (int time = 0; time < 6; ++time) pictures.push_back(NotchPicture::MakeRandom(48, 32, time % 2, time));
    // The first frame is decoded before the renderer is attached and the next one after it, so
    // both ways into a texture are covered.
    Queue(MakeSample(pictures[0]), 0);
    sink->AttachRenderer(Private(), false);
    Queue(MakeSample(pictures[1]), 1);
    for (int time = 0; time < 4; ++time) {
        // Queued before the older frame is presented, so that three frames are held at once and
        // fill the pool. If they shared a texture, the picture read below would be that of a later
        // time.
        Queue(MakeSample(pictures[time + 2]), time + 2);
        ASSERT_TRUE(sink->PresentFrameAtTime(time));
        const auto texture = QueryAs<ID3D11Texture2D>(GetNativeResource(*sink->OutputTexture(), &Private()));
        EXPECT_LE(MaxError(ReadTexels(texture.Get()), pictures[time]), kRounding) << time;
    }

    DestroyRenderer(PrivateRenderer());
    // Frames 4 and 5 still wait, so this one takes the last place. Decoding must go on without the
    // renderer, while presenting fails and leaves the last time at 3.
    Queue(MakeSample(pictures[0]), 6);
    EXPECT_FALSE(sink->PresentFrameAtTime(6));
    EXPECT_EQ(sink->LastPresentedTime(), 3);
    CreateRenderer({.kind = RendererKind::Direct3D11}, PrivateRenderer());  // for the fixture to destroy
}

INSTANTIATE_TEST_SUITE_P(, NotchSink, testing::Values(BackEnd{"Direct3D11", CreateEngineDevice11}),
                         [](const auto& instance) { return instance.param.name; });

}  // namespace
}  // namespace Pelora::Testing
