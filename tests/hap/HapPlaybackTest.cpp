// The whole road through the shipped DLL: file, MOV source, decoder transform, sink, texture.

#include "platform/MediaTime.h"
#include "tests/hap/HapClips.h"
#include "tests/host/SteppedPlayer.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/ProcessUsage.h"
#include "tests/support/TestMedia.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Pelora::Testing {
namespace {

// Lets the plugin use the decoder transform; without it the hardware player would get no Hap
// pictures from this path.
const OpenOptions kHapOptions = {.hapAndNotchLC = true};

// Ties a shown picture to its frame number, which the tests compare with the step or seek they
// made. The plugin, the engines and the host that they drive come from StandInRig.
class HapPlayback : public testing::Test, public StandInRig {
protected:
    // The number of the frame that the time stamp names; the texture must hold that frame's picture.
    int CheckShownFrame(PlayerHandle player, const std::vector<Image>& pictures) {
        const double seconds = ConvertHnsToSeconds(plugin.GetTextureTimeStamp(player));
        // A negative time stamp means that no frame has been shown yet; the -1 matches no expected
        // number.
        if (seconds < 0) return -1;
        // Times come in units of 100 ns, so frame times are not exact: frame 1 at 30 frames a
        // second is 333333 units, or 0.99999 of a frame. Rounding gives 1 where cutting off would
        // give 0.
        const int number = static_cast<int>(std::lround(seconds * plugin.GetFrameRate(player)));
        // A number beyond the clip makes at() throw, so a wrong time stamp cannot read outside the
        // list.
        EXPECT_LE(MaxDifference(plugin.ReadPicture(player), pictures.at(number)), kHapTolerance) << number;
        return number;
    }

    int CountDropped(PlayerHandle player) {
        // Starts at a value that is no count, so a call that fails without writing is not taken
        // for zero dropped frames.
        int32_t dropped = -1;
        EXPECT_TRUE(plugin.GetDecoderPerformance(player, nullptr, nullptr, &dropped));
        return dropped;
    }

    static std::string Save(const MovClip& clip) { return WriteTemporary("clip.mov", WriteMov(clip)); }

    // Thirty frames at 30 a second make a clip of exactly one second, on which the seek times and
    // the wrap at step 30 in the tests rely.
    static std::string GenerateHapClip(const std::string& options, const std::string& audioOptions = "") {
        return GenerateNumberedClip({.name = "clip.mov",
                                     .width = 96,
                                     .height = 48,
                                     .frameRate = 30,
                                     .frameCount = 30,
                                     .videoOptions = "-c:v hap " + options,
                                     .audioOptions = audioOptions});
    }
};

struct FfmpegClip {
    // Becomes part of the test's name, so it may hold letters, digits and underscores only.
    const char* name;
    const char* videoOptions;
    const char* audioOptions = "";
};

class FfmpegHapPlayback : public HapPlayback, public testing::WithParamInterface<FfmpegClip> {};

TEST_P(FfmpegHapPlayback, PlaysSeeksAndLoops) {
    const std::string path = GenerateHapClip(GetParam().videoOptions, GetParam().audioOptions);
    const std::vector<Image> pictures = DecodeFrames(path);
    const SteppedPlayer player(*this, path, kHapOptions);
    EXPECT_EQ(CheckShownFrame(player, pictures), 0);

    plugin.Play(player);
    plugin.SetLooping(player, true);
    // Four steps go beyond the end, so the loop's seam is crossed: step 30 shows frame 0 and step
    // 33 frame 3.
    for (int step = 1; step < 30 + 4; ++step) {
        player.Step();
        ASSERT_EQ(CheckShownFrame(player, pictures), step % 30);
    }
    // The first picture and 33 steps make 34 textures, so no step drew twice and none was skipped.
    EXPECT_EQ(plugin.GetTextureFrameCount(player), 30 + 4);
    EXPECT_EQ(CountDropped(player), 0);

    plugin.Pause(player);
    // A seek shows the frame that covers the time, not the nearest: 0.71 * 30 = 21.3 gives 21, and
    // 0.99 * 30 = 29.7 gives 29.
    for (const auto& [seconds, number] : {std::pair{0.71, 21}, {0.5, 15}, {0.99, 29}, {0.0, 0}}) {
        player.Seek(seconds);
        EXPECT_EQ(CheckShownFrame(player, pictures), number);
    }

    // With looping off, 0.91 + 0.2 passes the end of the one-second clip. The last picture has to
    // stay and the player has to finish without an error.
    plugin.SetLooping(player, false);
    plugin.Play(player);
    player.Seek(0.91);
    player.Advance(0.2);
    EXPECT_EQ(CheckShownFrame(player, pictures), 29);
    EXPECT_TRUE(plugin.IsFinished(player));
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
}

INSTANTIATE_TEST_SUITE_P(
    , FfmpegHapPlayback,
    testing::Values(FfmpegClip{"Hap1Stored", "-format hap -compressor none"},
                    FfmpegClip{"Hap1Chunks", "-format hap -chunks 4"},
                    FfmpegClip{"Hap5", "-vf 'format=gbrap,geq=r=p(X\\,Y):a=2*X+N' -format hap_alpha"},
                    FfmpegClip{"HapYStored", "-format hap_q -compressor none"},
                    FfmpegClip{"HapYChunksAndSound", "-format hap_q -chunks 12", "-c:a pcm_s16le"}),
    [](const auto& test) { return test.param.name; });

class VariantPlayback : public HapPlayback, public testing::WithParamInterface<HapVariant> {};

// The clips are shorter than the transform's priming, too.
TEST_P(VariantPlayback, ShowsEveryFrameAtSizesThatAreNoMultipleOfFour) {
    // Indexed by the numeric value of HapFormat, so the entries must keep the order of that
    // enumeration.
    const int textureFormats[] = {0, 1, 2, 1, 2, 12, 2};  // by HapFormat
    // A width of 37 needs ten columns of blocks and a height of 18 five rows, with the last ones
    // partly outside the picture. At 1x1 a single block holds one visible pixel.
    for (const auto& [width, height] : {std::pair{37, 18}, {1, 1}}) {
        const MovClip clip = MakeHapClip(GetParam(), width, height, 3);
        const std::vector<Image> pictures = DecodeReferencePictures(GetParam(), clip);
        const SteppedPlayer player(*this, Save(clip), kHapOptions);
        EXPECT_EQ(plugin.GetWidth(player), width);
        EXPECT_EQ(plugin.GetHeight(player), height);
        EXPECT_EQ(plugin.GetTextureFormat(player), textureFormats[static_cast<int>(GetParam().format)]);
        EXPECT_TRUE(plugin.IsTextureSampleLinear(player));
        plugin.Play(player);
        // The step follows each check, so the third one leaves the last frame and brings the end
        // that is checked below.
        for (int number = 0; number < 3; ++number, player.Step())
            EXPECT_EQ(CheckShownFrame(player, pictures), number);
        EXPECT_TRUE(plugin.IsFinished(player));
    }
}

INSTANTIATE_TEST_SUITE_P(, VariantPlayback, testing::ValuesIn(kHapVariants),
                         [](const auto& test) { return test.param.fourCc; });

TEST_F(HapPlayback, DamagedFramesAreDroppedAndCountedAndPlaybackGoesOn) {
    MovClip clip = MakeHapClip(kHapVariants[2], 16, 16, 12);
    const std::vector<Image> pictures = DecodeReferencePictures(kHapVariants[2], clip);
    // The header still states the full length, so the payload is cut short.
    clip.frames[3].resize(40);
    // Byte 3 of a short header is the section's type, and this one is refused by the parser.
    clip.frames[4][3] = 0xA2;
    // A 16x16 picture has 16 blocks, at most 384 bytes even for HapM, so 1000 stored bytes cannot
    // fit.
    clip.frames[9] = WriteHapSection(0xAF, Bytes(1000));
    const SteppedPlayer player(*this, Save(clip), kHapOptions);
    plugin.Play(player);
    // Puts the clock in the middle of a frame, where small errors in time cannot change which
    // frame is due. The steps of 0.04 then keep it there.
    player.Advance(0.02);
    // Frames 3, 4 and 9 are the damaged ones. The picture before them stays up, and the next good
    // frame shows on time.
    for (const int number : {0, 1, 2, 2, 2, 5, 6, 7, 8, 8, 10, 11}) {
        EXPECT_EQ(CheckShownFrame(player, pictures), number);
        player.Advance(0.04);
    }
    EXPECT_TRUE(plugin.IsFinished(player));
    EXPECT_EQ(CountDropped(player), 3);
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
}

TEST_F(HapPlayback, AStreamWhoseFramesCannotBeHeldFailsToLoad) {
    MovClip clip = MakeHapClip(kHapVariants[3], 4, 4, 2);
    // The track claims a size that its small frames do not have. At 16384x16384 blocks even 8
    // bytes each make 2^31 bytes, more than the decoder accepts, so loading fails before any frame
    // is read.
    clip.width = clip.height = 65535;
    const SteppedPlayer player(*this, Save(clip), kHapOptions);
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::LoadFailed);
    EXPECT_FALSE(plugin.GetTexturePointer(player));
}

// The software player has no use for the decoder transform, whose pictures are textures for the
// hardware player, so the engine meets a stream that it has no decoder for.
TEST_F(HapPlayback, TheSoftwarePlayerReportsThatNothingDecodesHap) {
    const SteppedPlayer player(*this, GenerateHapClip("-format hap"),
                               {.kind = PlayerKind::Software, .hapAndNotchLC = true});
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::LoadFailed);
    // The extended code carries the engine's own reason, which sets this failure apart from other
    // failures to load.
    EXPECT_EQ(plugin.GetLastExtendedErrorCode(player), MF_E_TOPO_CODEC_NOT_FOUND);
    // Without the decoder transform there is nothing that could report its performance.
    EXPECT_FALSE(plugin.GetDecoderPerformance(player, nullptr, nullptr, nullptr));
    EXPECT_FALSE(plugin.GetTexturePointer(player));
}

// 16400 texels is more than a device of level 11 holds in either direction, and the device is never
// asked for such a texture.
TEST_F(HapPlayback, APictureWiderThanTheDeviceHoldsIsReportedOnceAndNeverMade) {
    // These players are opened directly and not stepped, so the clock has to run by itself for
    // RunUntil to get to the error and to the end.
    engines.Conditions().clockRuns = true;
    const std::string path =
        GenerateMedia("wide.mov", "-f lavfi -i testsrc2=size=16400x16:rate=30 -frames:v 3 -c:v hap");
    for (const PlayerKind kind : {PlayerKind::Hardware, PlayerKind::DirectShow}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const PlayerHandle player =
            plugin.Open(path, {.kind = kind, .hapAndNotchLC = true, .preferredFilters = {L"Ormund-MPEG4"}});
        ASSERT_TRUE(player);
        PlayerErrorCode code = PlayerErrorCode::None;
        EXPECT_TRUE(plugin.RunUntil(
            player, [&] { return (code = plugin.GetLastErrorCode(player)) != PlayerErrorCode::None; }));
        EXPECT_EQ(code, PlayerErrorCode::DecodeFailed);
        EXPECT_EQ(plugin.GetLastExtendedErrorCode(player), DXGI_ERROR_UNSUPPORTED);
        plugin.Play(player);
        // Playback still has to reach its end, though there is no texture to show.
        EXPECT_TRUE(plugin.RunUntil(player, [&] { return plugin.IsFinished(player); }));
        EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
        EXPECT_FALSE(plugin.GetTexturePointer(player));
        plugin.CloseSource(player);
    }
}

TEST_F(HapPlayback, KeepsTheMipChainUpToDate) {
    const SteppedPlayer player(*this, GenerateHapClip("-format hap -chunks 4"),
                               {.mipmaps = true, .hapAndNotchLC = true});
    plugin.Play(player);
    player.Step(5);
    // Reads the level below the full picture. If only the top level were refreshed, the number
    // found here would be that of an older frame.
    EXPECT_EQ(ReadFrameNumber(host.ReadTexture(plugin.GetTexturePointer(player), 1).ToImage()), 5);
}

// As when the user scrubs faster than the game renders.
TEST_F(HapPlayback, ThePictureReturnsAfterSeeksThatWereNeverRendered) {
    const std::string path = GenerateHapClip("-format hap -chunks 4");
    const SteppedPlayer player(*this, path, kHapOptions);
    // Ten seeks go backwards from frame 28 to frame 10, each to the middle of a frame. Settle lets
    // the engine finish its work without a render, so the pictures pile up unshown.
    for (int number = 28; number > 8; number -= 2) {
        plugin.SetCurrentTime(player, (number + 0.5) / 30, false);
        player.Engine().Settle();
    }
    // 0.11 * 30 = 3.3, so frame 3 must appear and none of the pictures left over from the seeks.
    player.Seek(0.11);
    EXPECT_EQ(CheckShownFrame(player, DecodeFrames(path)), 3);
}

TEST_F(HapPlayback, OrdinaryVideoPassesThroughUnchanged) {
    const std::string path = GenerateNumberedClip();
    const SteppedPlayer plain(*this, path), through(*this, path, kHapOptions);
    // With the option on but no Hap in the file, the transform passes samples on and has no
    // performance to report.
    EXPECT_FALSE(plugin.GetDecoderPerformance(through, nullptr, nullptr, nullptr));
    for (const SteppedPlayer* player : {&plain, &through}) {
        plugin.Play(*player);
        player->Seek(1.73);
    }
    // Both players step together from the frame at 1.73 s to the last one, and the step after
    // frame 49 ends the clip. The pictures must be equal to the bit, so no tolerance applies here.
    for (int number = 43; number < 50; ++number, plain.Step(), through.Step()) {
        EXPECT_EQ(through.FrameNumber(), number);
        EXPECT_EQ(MaxDifference(through.Picture(), plain.Picture()), 0);
    }
    EXPECT_TRUE(plugin.IsFinished(through));
}

TEST_F(HapPlayback, ClosingInMidDecodeLeavesNoThreadAndNoMemory) {
    engines.Conditions().clockRuns = true;
    const std::string path = GenerateHapClip("-format hap_q -chunks 12", "-c:a pcm_s16le");
    const auto playAndClose = [&](int frameCount) {
        const PlayerHandle player = plugin.Open(path, kHapOptions);
        plugin.SetLooping(player, true);
        plugin.Play(player);
        EXPECT_TRUE(plugin.RunUntil(player, [&] {
            // Reset on each poll, so a count from an earlier moment cannot satisfy the condition.
            int32_t decodingCount = 0;
            plugin.GetDecoderPerformance(player, &decodingCount, nullptr, nullptr);
            // Waiting for a frame in decoding makes the close below fall into the middle of the
            // decoder's work.
            return plugin.GetTextureFrameCount(player) >= frameCount && decodingCount > 0;
        }));
        plugin.CloseSource(player);
        // Closing is not the end of it: these events let the render side give up what it still
        // holds for the player.
        plugin.Issue(RenderEvent::Render);
        plugin.Issue(RenderEvent::CollectGarbage);
    };
    playAndClose(2);  // the platform's threads and the blit's shaders come to stay
    // Counted after the first round and before the others, so threads that stay for good belong to
    // the baseline. The allocation watch is attached after that round for the same reason.
    const int threadCount = CountThreads();
    AllocationWatch::Attach(plugin.Module());
    // With 0 the player is closed as soon as a frame is in decoding, possibly before any texture
    // exists.
    for (const int frameCount : {0, 1, 3, 6}) playAndClose(frameCount);
    // Threads may need a moment to end after the close, hence the wait. Fewer than the baseline is
    // fine, since some of those counted may have ended too.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() <= threadCount; }));
    EXPECT_TRUE(WaitUntil([&] { return AllocationWatch::LiveBytes() == 0; })) << AllocationWatch::LiveBytes();
}

}  // namespace
}  // namespace Pelora::Testing
