// The hardware player on the system's own media engine, which has a clock of its own. Wine's cannot
// write into the frame queue's BGRX textures, and its source may hang on a file that is cut short.

#include "tests/players/PlayerTest.h"

namespace Pelora::Testing {
namespace {

class SystemEngineTest : public testing::Test {
protected:
    void PlayWhenReady(PlayerHandle player) const {
        EXPECT_TRUE(plugin.RunUntil(player, [&] { return plugin.HasMetaData(player); }));
        plugin.Play(player);
    }

    // False when the picture is not the frame that its time stamp names. That happens on a busy
    // machine: this engine transfers whatever is due by then, not what its tick has just named.
    bool CheckNamedFrame(PlayerHandle player) const {
        const Image picture = plugin.ReadPicture(player);
        const int number = ReadFrameNumber(picture);
        if (number <= 0 || number * kFrameHns != plugin.GetTextureTimeStamp(player)) return false;
        // It interpolates the chroma, which FFmpeg repeats.
        EXPECT_LE(MeanDifference(picture, frames.at(number)), 5) << "frame " << number;
        return true;
    }

    const std::string clip = GenerateNumberedClip({.audioOptions = "-c:a aac"});
    const std::vector<Image> frames = DecodeFrames(clip);
    EngineHost host;
    VideoPlugin plugin{host};
};

TEST_F(SystemEngineTest, PlaysToTheEndAndShowsWhatFfmpegDecodes) {
    const PlayerHandle player = plugin.Open(clip, {.mipmaps = true});
    PlayWhenReady(player);
    EXPECT_EQ(std::pair(plugin.GetWidth(player), plugin.GetHeight(player)), std::pair(160, 96));
    EXPECT_NEAR(plugin.GetDuration(player), 2, 0.05);
    EXPECT_TRUE(plugin.HasVideo(player) && plugin.HasAudio(player) && plugin.IsPlaying(player));
    TimeRange seekable{};
    EXPECT_EQ(plugin.GetTimeRanges(player, &seekable, 1, TimeRangeKind::Seekable), 1);
    EXPECT_EQ(seekable.duration, plugin.GetDuration(player));

    int count = 0;
    int namedCount = 0;
    ASSERT_TRUE(plugin.RunUntil(player, [&] {
        if (plugin.GetTextureFrameCount(player) > count) {
            count = plugin.GetTextureFrameCount(player);
            namedCount += CheckNamedFrame(player);
        }
        return plugin.IsFinished(player) && !plugin.IsPlaying(player);
    }));
    EXPECT_GT(namedCount, 0);
    EXPECT_EQ(ReadFrameNumber(host.ReadTexture(plugin.GetTexturePointer(player), 2).ToImage()),
              ReadFrameNumber(plugin.ReadPicture(player)));
    EXPECT_EQ(plugin.GetCurrentTime(player), plugin.GetDuration(player));
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
}

TEST_F(SystemEngineTest, BadFilesFailWhileAnotherPlayerPlaysOn) {
    const std::string paths[] = {
        TemporaryPath("missing.mp4"),
        WriteTemporary("empty.mp4", {}),
        WriteTemporary("text.mp4", Bytes(5000, 'x')),
    };
    const PlayerHandle good = plugin.Open(clip);
    for (const std::string& path : paths) {
        for (const PlayerKind kind : {PlayerKind::Hardware, PlayerKind::Software}) {
            const PlayerHandle bad = plugin.Open(path, {.kind = kind});
            if (!bad) continue;
            plugin.Play(bad);
            EXPECT_TRUE(plugin.RunUntil(bad, [&] {
                return plugin.GetLastErrorCode(bad) == PlayerErrorCode::LoadFailed;
            })) << path;
            EXPECT_NE(plugin.GetLastExtendedErrorCode(bad), 0) << path;
            EXPECT_EQ(plugin.GetTexturePointer(bad), nullptr) << path;
            plugin.CloseSource(bad);
        }
    }
    PlayWhenReady(good);
    EXPECT_TRUE(plugin.RunUntil(good, [&] { return CheckNamedFrame(good); }));
}

}  // namespace
}  // namespace Pelora::Testing
