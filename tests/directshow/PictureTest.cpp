// Decoded files of many shapes and colours, through the system's decoder and the exports alone, held
// against FFmpeg's decode.

#include "tests/directshow/PlayerTest.h"

namespace Pelora::Testing {
namespace {

class Pictures : public PlayerTest {
protected:
    // The frame that the open cues, once the render path has shown it.
    Image ShowFirstFrame(const std::string& path) {
        if (!Open(path) || !RunUntil([&] { return FrameCount() == 1; })) return {};
        return Picture();
    }
};

TEST_F(Pictures, KeepTheWholePictureOfAnySizeAndLeaveOutThePadding) {
    const struct {
        const char* size;
        const char* options;
    } cases[] = {
        {"322:240", "-pix_fmt yuv420p"},  // rows padded to 324 bytes
        {"321:241", "-pix_fmt yuv444p"},  // odd, and padded
        {"2:2", "-pix_fmt yuv420p"},
        {"1922:1082", "-pix_fmt yuv420p -colorspace bt709"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The generator makes even sizes only.
        const std::string path = GenerateMedia(
            "clip.mp4", "-f lavfi -i testsrc2=s=1922x1082:r=25:d=0.12,scale=" + std::string(c.size) +
                            " -c:v libx264 -crf 10 -bf 0 " + c.options);
        const Image expected = DecodeFrames(path).at(0);
        const Image picture = ShowFirstFrame(path);
        EXPECT_EQ(std::pair(picture.width, picture.height), std::pair(expected.width, expected.height));
        EXPECT_EQ(std::pair(plugin_.GetWidth(player_), plugin_.GetHeight(player_)),
                  std::pair(expected.width, expected.height));
        EXPECT_LE(MeanDifference(picture, expected), 3.0);
    }
}

// Standard definition is BT.601 and high definition BT.709, as the decoder here tells neither.
TEST_F(Pictures, ShowColourBarsInTheColoursOfTheirDefinition) {
    const struct {
        const char* size;
        const char* matrix;
        const char* colourSpace;
    } cases[] = {{"640x480", "bt601", "smpte170m"}, {"1280x720", "bt709", "bt709"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = GenerateMedia(
            "bars.mp4", "-f lavfi -i smptebars=s=" + std::string(c.size) +
                            ":r=25:d=0.12 -vf scale=out_color_matrix=" + c.matrix + " -colorspace " +
                            c.colourSpace + " -c:v libx264 -crf 4 -bf 0 -pix_fmt yuv420p");
        const Image expected = DecodeFrames(path).at(0);
        const Image picture = ShowFirstFrame(path);
        ASSERT_EQ(picture.width, expected.width);
        // Through the middle of the seven bars at the top.
        for (int bar = 0; bar < 7; ++bar) {
            SCOPED_TRACE(bar);
            const Pixel& shown = picture.At((2 * bar + 1) * picture.width / 14, picture.height / 3);
            const Pixel& wanted = expected.At((2 * bar + 1) * expected.width / 14, expected.height / 3);
            for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(shown[channel], wanted[channel], 3);
        }
    }
}

}  // namespace
}  // namespace Pelora::Testing
