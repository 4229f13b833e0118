/*
 * Checks the textures that the plugin hands to its host: when they appear, their format and size,
 * one per eye for stereo video, and what remains after closing. Frames arrive by seeking, whereas
 * textures are created or resized on a render event, so the order of the two matters in these
 * tests. Pictures are identified by the number drawn in them or compared with FFmpeg's decoding.
 */
#include "tests/winrt/PlayerFixture.h"

namespace Pelora::Testing {
namespace {

class WinRTFrames : public PlayerFixture {
protected:
    bool WaitForFrameEvents(int count) {
        // An empty record compares as less than any count, so the wait goes on until the first
        // event is recorded.
        return WaitUntil([&] { return record.Get(&RuntimeRecord::frameEventCount) >= count; });
    }
};

TEST_F(WinRTFrames, TheTextureComesWithTheRenderEventAfterTheFirstFrame) {
    ASSERT_TRUE(OpenClip() && WaitForFrameEvents(1));
    plugin.Issue(RenderEvent::ExtractFrames);
    // The odd start value proves that a call returning false leaves its output untouched.
    int32_t width = -7;
    EXPECT_FALSE(plugin.GetLatestFrame(player, nullptr, nullptr, nullptr, &width, nullptr));
    EXPECT_EQ(width, -7);

    host.RunOnRenderThread(plugin.OnRenderEvent_EndRender);
    SeekAndWait(0.5);
    const WinRTPlugin::Frame frame = plugin.LatestFrame(player).value();
    EXPECT_EQ(std::tuple(frame.count, frame.width, frame.height, frame.secondTexture),
              std::tuple(2, 160, 96, nullptr));
    EXPECT_EQ(ReadFrameNumber(ReadPicture(frame.texture)), 12);
    EXPECT_EQ(host.ReadTexture(frame.texture).format, DXGI_FORMAT_B8G8R8A8_UNORM);
}

TEST_F(WinRTFrames, TenBitTexturesHoldThePicture) {
    const std::string clip = GenerateNumberedClip();
    ASSERT_TRUE(plugin.OpenMedia(player, FileUri(clip).c_str(), nullptr, -1, false, true) && WaitUntilOpen());
    const Texels texels = host.ReadTexture(ShowFrame(5).texture);
    EXPECT_EQ(texels.format, DXGI_FORMAT_R10G10B10A2_UNORM);
    // The picture is converted from video colours on both sides with different rounding, so a
    // small mean difference is allowed.
    EXPECT_LT(MeanDifference(texels.ToImage(), DecodeFrames(clip)[5]), 2);
}

TEST_F(WinRTFrames, EachEyeOfStereoVideoGetsATexture) {
    ASSERT_TRUE(OpenClip());
    // Crops are width:height:x:y, so "80:96:80:0" is the right half of the 160x96 picture. The
    // reference scales each half back to full size, because each eye's texture keeps the size of
    // the whole frame.
    const struct {
        StereoscopicVideoPackingMode packing;
        std::string crops[2];
    } cases[] = {{StereoscopicVideoPackingMode::SideBySide, {"80:96:0:0", "80:96:80:0"}},
                 {StereoscopicVideoPackingMode::TopBottom, {"160:48:0:0", "160:48:0:48"}}};
    for (const auto& test : cases) {
        script.Set(&RuntimeScript::packing, test.packing);
        EXPECT_EQ(plugin.GetStereoPacking(player), StereoPacking::TwoTextures);
        const WinRTPlugin::Frame frame = ShowFrame(3);
        ASSERT_NE(frame.secondTexture, nullptr);
        for (const int eye : {0, 1}) {
            const auto reference =
                DecodeFrames(GenerateNumberedClip(),
                             "-vf format=rgba,crop=" + test.crops[eye] + ",scale=160:96:flags=neighbor");
            EXPECT_LT(MeanDifference(ReadPicture(eye ? frame.secondTexture : frame.texture), reference[3]), 2)
                << test.crops[eye];
        }
    }

    // Going back to plain video has to remove the second texture, not leave the last eye's picture
    // in it.
    script.Set(&RuntimeScript::packing, StereoscopicVideoPackingMode::None);
    EXPECT_EQ(plugin.GetStereoPacking(player), StereoPacking::NotReported);
    const WinRTPlugin::Frame frame = ShowFrame(9);
    EXPECT_EQ(frame.secondTexture, nullptr);
    EXPECT_EQ(ReadFrameNumber(ReadPicture(frame.texture)), 9);
}

TEST_F(WinRTFrames, ThePictureSurvivesACloseAndASizeChange) {
    ASSERT_TRUE(OpenClip());
    ShowFrame(21);
    plugin.CloseMedia(player);
    // Even a further frame after closing must not take the last picture away.
    plugin.RunFrame(player);
    EXPECT_EQ(ReadFrameNumber(ReadPicture(plugin.LatestFrame(player).value().texture)), 21);

    // Until the render event, frames of the new size are scaled into the old texture.
    const NumberedClip larger{.width = 320, .height = 192};
    ASSERT_TRUE(OpenClip(larger));
    SeekAndWait(0.5);
    EXPECT_EQ(plugin.LatestFrame(player).value().width, 160);
    // This brings the render event that replaces the texture. Frame 12 has to be in the new one
    // although nothing was sought in between.
    plugin.RunFrame(player);
    const WinRTPlugin::Frame frame = plugin.LatestFrame(player).value();
    EXPECT_EQ(std::pair(frame.width, frame.height), std::pair(320, 192));
    EXPECT_EQ(ReadFrameNumber(ReadPicture(frame.texture)), 12);

    // A frame shown after the change has to match at full resolution, which one scaled up from
    // 160x96 would not.
    EXPECT_LT(
        MeanDifference(ReadPicture(ShowFrame(30).texture), DecodeFrames(GenerateNumberedClip(larger))[30]),
        2);
}

}  // namespace
}  // namespace Pelora::Testing
