// Real files in real graphs, through the exports alone.

#include "platform/MediaTime.h"
#include "tests/directshow/PlayerTest.h"
#include "tests/standins/filtergraph/FilterGraphGaps.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/ProcessUsage.h"
#include "tests/support/Shell.h"
#include "tests/support/Wait.h"

#include <random>

namespace Pelora::Testing {
namespace {

constexpr int kFrameCount = 20;
constexpr int64_t kFrameHns = 400'000;
// 20 frames of 400'000 units of 100 ns are 0.04 s each and 0.8 s together, which is 25 frames a
// second.
constexpr double kSeconds = 0.8;

// One kind of test clip: the FFmpeg options that make it and how closely the player must match
// FFmpeg's decode of it. An empty audioOptions means a clip without sound.
struct Medium {
    const char* testName;
    const char* fileName;
    const char* videoOptions;
    const char* audioOptions;
    bool needsDemultiplexer;
    double tolerance;  // of the mean difference from FFmpeg's picture

    std::string Generate() const {
        return GenerateNumberedClip({.name = fileName,
                                     .frameCount = kFrameCount,
                                     .videoOptions = videoOptions,
                                     .audioOptions = audioOptions});
    }
};

// Raw BGRA loses nothing on the way, so the picture has to match exactly.
constexpr Medium kAvi = {"Avi", "clip.avi", "-c:v rawvideo -pix_fmt bgra", "", false, 0.0};
constexpr Medium kMp4 = {
    "Mp4",
    "clip.mp4",
    "-vf scale=out_color_matrix=bt601 -colorspace smpte170m -c:v libx264 -crf 12 -g 5 -bf 0 "
    "-pix_fmt yuv420p",
    "-c:a aac",
    false,
    3.0};
constexpr Medium kHap1 = {"Hap1", "clip.mov", "-c:v hap -format hap", "", true, 1.0};
constexpr Medium kHap5 = {"Hap5", "clip.mov", "-c:v hap -format hap_alpha -chunks 4", "", true, 1.0};
constexpr Medium kHapY = {"HapY",           "clip.mov", "-c:v hap -format hap_q -chunks 2",
                          "-c:a pcm_s16le", true,       1.0};

// The three ways to hand over a clip: by path, as one block of memory, or as a buffer filled piece
// by piece.
enum class Origin { File, Buffer, Chunks };
constexpr Origin kOrigins[] = {Origin::File, Origin::Buffer, Origin::Chunks};

class Playback : public PlayerTest {
protected:
    // The bytes are gone when this returns.
    bool OpenFrom(Origin origin, const std::string& path, bool namesDemultiplexer = false) {
        // The list starts with a name that matches no filter, which must not keep the file from
        // opening.
        std::vector<const wchar_t*> filters = {L"No such filter"};
        if (namesDemultiplexer) filters.push_back(kDemultiplexer);
        if (origin == Origin::File) return Open(path, {.preferredFilters = filters});
        Close();
        const Bytes bytes = ReadBytes(path);
        if (origin == Origin::Buffer) {
            player_ = plugin_.OpenSourceFromBuffer(nullptr, bytes.data(), bytes.size(), VideoApi::DirectShow,
                                                   AudioOutputMode::System, false, false, false, false, false,
                                                   nullptr, 48000, filters.data(), filters.size());
            return player_ != nullptr;
        }
        const PlayerHandle started =
            plugin_.StartOpenSourceFromBuffer(nullptr, VideoApi::DirectShow, bytes.size());
        // The second half goes in first, so the chunks must be placed by their offset and not by
        // arrival. With 5 bytes, 3 go to offset 2 and then 2 go to offset 0.
        const size_t half = bytes.size() / 2;
        plugin_.AddChunkToSourceBuffer(started, bytes.data() + half, half, bytes.size() - half);
        plugin_.AddChunkToSourceBuffer(started, bytes.data(), 0, half);
        player_ = EndChunks(started, filters);
        return player_ != nullptr;
    }

    PlayerHandle EndChunks(PlayerHandle player, const std::vector<const wchar_t*>& filters = {}) {
        return plugin_.EndOpenSourceFromBuffer(player, AudioOutputMode::System, false, false, false, false,
                                               false, nullptr, 48000, filters.data(), filters.size());
    }

    bool IsFinished() const { return plugin_.IsFinished(player_); }
};

// Runs the same course with each medium and compares the pictures shown with FFmpeg's decode of
// the same file.
class VideoPlayback : public Playback, public ::testing::WithParamInterface<Medium> {
protected:
    void ExpectPictureOfItsTime() {
        // Adding half a frame rounds to the nearest index, so a time one unit short of 4'800'000
        // still means frame 12.
        const auto index = static_cast<size_t>((TimeStamp() + kFrameHns / 2) / kFrameHns);
        const Image picture = Picture();
        // The number drawn in the picture must agree with the time stamp first; a mere comparison
        // with the reference could miss a neighbouring frame that looks much the same.
        ASSERT_EQ(ReadFrameNumber(picture), static_cast<int>(index));
        EXPECT_LE(MeanDifference(picture, reference_.at(index)), GetParam().tolerance);
    }

    // A slow machine may skip frames, but none may come before its time.
    void PlayToTheEnd(int64_t startHns) {
        // Taken before Play, so the measured time covers at least the whole playback and the limit
        // below is not too tight.
        const auto begin = std::chrono::steady_clock::now();
        plugin_.Play(player_);
        int checkedCount = FrameCount();
        EXPECT_TRUE(RunUntil([&] {
            // The exchange stores the new count and yields the old one. If both are equal, no
            // frame has come since the last round and only the end is tested; otherwise the new
            // picture is checked first.
            if (std::exchange(checkedCount, FrameCount()) == FrameCount())
                return IsFinished() && TimeStamp() > startHns;
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
            // Allows one frame of lead over the wall clock.
            EXPECT_LE(TimeStamp() - startHns, ConvertSecondsToHns(elapsed.count()) + kFrameHns);
            ExpectPictureOfItsTime();
            return false;
        }));
    }

    // path_ must stay declared before reference_, because members are initialised in that order
    // and the decode needs the file.
    const std::string path_ = GetParam().Generate();
    const std::vector<Image> reference_ = DecodeFrames(path_);
};

TEST_P(VideoPlayback, CuesSeeksPlaysEndsAndLoops) {
    for (const Origin origin : kOrigins) {
        SCOPED_TRACE(static_cast<int>(origin));
        ASSERT_TRUE(OpenFrom(origin, path_, GetParam().needsDemultiplexer));
        AssetInfo asset = {};
        plugin_.GetAssetInfo(player_, &asset);
        EXPECT_EQ(std::tuple(asset.width, asset.height, asset.frameRate), std::tuple(160, 96, 25.0f));
        EXPECT_NEAR(asset.duration, kSeconds, 0.05);
        EXPECT_EQ(plugin_.GetTrackCount(player_, TrackType::Video), 1);
        // Tests the first character of the options, which is the terminator when the clip has no
        // sound.
        EXPECT_EQ(plugin_.GetTrackCount(player_, TrackType::Audio), *GetParam().audioOptions ? 1 : 0);
        // Opening alone shows nothing: there is no time stamp until the cued frame has been
        // rendered.
        EXPECT_EQ(TimeStamp(), kNoTime);

        ASSERT_TRUE(RunUntil([&] { return FrameCount() == 1; }));
        EXPECT_EQ(TimeStamp(), 0);
        ExpectPictureOfItsTime();

        // 0.48 s is exactly the start of frame 12. The player is paused, so the seek must bring
        // one new frame by itself.
        plugin_.SetCurrentTime(player_, 0.48, false);
        ASSERT_TRUE(RunUntil([&] { return FrameCount() == 2; }));
        EXPECT_EQ(TimeStamp(), 12 * kFrameHns);
        EXPECT_DOUBLE_EQ(plugin_.GetCurrentTime(player_), 0.48);
        EXPECT_FALSE(plugin_.IsPlaying(player_) || IsFinished());
        ExpectPictureOfItsTime();

        PlayToTheEnd(12 * kFrameHns);
        // Looping is switched on after the end was reached, and that alone must start the clip
        // again. A time before frame 12 proves the jump back.
        plugin_.SetLooping(player_, true);
        ASSERT_TRUE(RunUntil([&] { return TimeStamp() < 12 * kFrameHns; }));
        ExpectPictureOfItsTime();
    }
}

// The prefix is empty, so the tests are told apart by the medium's name alone.
INSTANTIATE_TEST_SUITE_P(, VideoPlayback, ::testing::Values(kAvi, kMp4, kHap1, kHap5, kHapY),
                         [](const auto& instance) { return instance.param.testName; });

// A decoder may hold back every frame of a short clip until the end of the stream, after its time.
TEST_F(Playback, ShortClipsShowTheirLastFrameBeforeTheyFinish) {
    for (const Medium& medium : {kMp4, kHap1}) {
        for (const int frameCount : {1, 2, 3}) {
            SCOPED_TRACE(std::string(medium.testName) + " of " + std::to_string(frameCount));
            const std::string path = GenerateNumberedClip(
                {.name = medium.fileName, .frameCount = frameCount, .videoOptions = medium.videoOptions});
            ASSERT_TRUE(OpenFrom(Origin::File, path, medium.needsDemultiplexer));
            plugin_.Play(player_);
            ASSERT_TRUE(RunUntil([&] { return IsFinished(); }));
            EXPECT_EQ(ReadFrameNumber(Picture()), frameCount - 1);
            // Times start at 0: a clip of one frame ends at 0 and one of three at 800'000.
            EXPECT_EQ(TimeStamp(), (frameCount - 1) * kFrameHns);
        }
    }
}

TEST_F(Playback, SoundAloneSeeksAndEnds) {
    for (const Origin origin : kOrigins) {
        SCOPED_TRACE(static_cast<int>(origin));
        ASSERT_TRUE(OpenFrom(origin, GenerateWave()));
        EXPECT_TRUE(plugin_.HasAudio(player_) && plugin_.CanPlay(player_) && !plugin_.HasVideo(player_));
        EXPECT_EQ(plugin_.GetTrackCount(player_, TrackType::Video), 0);
        EXPECT_NEAR(plugin_.GetDuration(player_), 0.5, 0.001);
        plugin_.SetCurrentTime(player_, 0.3, false);
        EXPECT_DOUBLE_EQ(plugin_.GetCurrentTime(player_), 0.3);

        plugin_.Play(player_);
        ASSERT_TRUE(RunUntil([&] { return IsFinished(); }));
        // Without video there is no texture, not even after playing to the end.
        EXPECT_EQ(plugin_.GetTexturePointer(player_), nullptr);
    }
}

TEST_F(Playback, PlaysOnAfterEachLoop) {
    LetGraphPositionFollowSeeks();
    for (const std::string& path : {GenerateWave(), kAvi.Generate(), kHapY.Generate()}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(OpenFrom(Origin::File, path, path.ends_with(".mov")));
        plugin_.SetLooping(player_, true);
        plugin_.Play(player_);
        const auto reaches = [&](double from, double to) {
            return RunUntil([&] {
                // With video the time of the shown frame counts, so a clock that runs on over a
                // frozen picture does not pass.
                const double seconds = plugin_.HasVideo(player_) ? ConvertHnsToSeconds(TimeStamp())
                                                                 : plugin_.GetCurrentTime(player_);
                return seconds >= from && seconds < to;
            });
        };
        // The windows are awaited in turn: well into the clip, back near its start, and well into
        // it again. The last one fails if playback stalls after the jump.
        EXPECT_TRUE(reaches(0.2, 0.45) && reaches(0.0, 0.15) && reaches(0.2, 0.45));
    }
}

TEST_F(Playback, FallsBackOnItsOwnDemultiplexerAndSkipsADamagedTrack) {
    // Has to live until the end of the test, since the files are opened one after another below.
    const HiddenSystemFilters hidden;
    Bytes bytes = ReadBytes(kHapY.Generate());
    // Overwrites the name of the last sample size table in the file, so one track loses its table.
    // The cases below expect that to be the sound.
    std::ranges::fill(std::ranges::find_end(bytes, std::string_view("stsz")), 'x');
    const struct {
        std::string path;
        bool hasVideo, hasAudio;
    } cases[] = {
        {kHapY.Generate(), true, true},
        {WriteTemporary("damaged.mov", bytes), true, false},
        {GenerateMedia("tone.mov", "-f lavfi -i sine=r=48000:d=0.5 -c:a pcm_s16le"), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // No demultiplexer is named here, so the player has to find one by itself.
        ASSERT_TRUE(OpenFrom(Origin::Buffer, c.path));
        EXPECT_EQ(plugin_.HasVideo(player_), c.hasVideo);
        EXPECT_EQ(plugin_.HasAudio(player_), c.hasAudio);
        plugin_.Play(player_);
        EXPECT_TRUE(RunUntil([&] { return IsFinished() && (FrameCount() > 0) == c.hasVideo; }));
    }
}

// The edit list shows 20 of the 30 frames; the rate is still that of the frames.
TEST_F(Playback, AFileTrimmedByItsEditListKeepsTheRateOfItsFrames) {
    const std::string whole = GenerateNumberedClip(
        {.name = "clip.mov", .frameRate = 30, .frameCount = 30, .videoOptions = "-c:v hap"});
    // Copying the streams keeps the 30 frames in the file while the offset cuts the first third of
    // a second from what is shown.
    const std::string trimmed =
        GenerateMedia("edited.mov", "-itsoffset -0.3333 -i " + Quote(whole) + " -c copy");
    ASSERT_TRUE(OpenFrom(Origin::File, trimmed, true));
    EXPECT_NEAR(plugin_.GetDuration(player_), 0.667, 0.01);
    // Dividing the 30 stored frames by the shortened 0.667 s would give 45 instead.
    EXPECT_EQ(plugin_.GetFrameRate(player_), 30.0f);
}

// The sample table lists frames that are not in the file.
TEST_F(Playback, AFileCutShortStopsWithAnErrorThatSaysSo) {
    Bytes bytes = ReadBytes(GenerateMedia(
        "faststart.mov",
        "-f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 60 -c:v hap -movflags +faststart"));
    // With faststart the index comes before the frames, so the first 4096 bytes still describe a
    // whole film.
    bytes.resize(4096);
    const std::string path = WriteTemporary("cut.mov", bytes);
    for (const Origin origin : {Origin::File, Origin::Buffer}) {
        SCOPED_TRACE(static_cast<int>(origin));
        // The open succeeds on the strength of the index, and the size is known; the error comes
        // once frames are read.
        ASSERT_TRUE(OpenFrom(origin, path, true));
        EXPECT_EQ(plugin_.GetWidth(player_), 320);
        plugin_.Play(player_);
        PlayerErrorCode code = PlayerErrorCode::None;
        EXPECT_TRUE(
            RunUntil([&] { return (code = plugin_.GetLastErrorCode(player_)) != PlayerErrorCode::None; }));
        EXPECT_EQ(code, PlayerErrorCode::LoadFailed);
        EXPECT_EQ(plugin_.GetLastExtendedErrorCode(player_), VFW_E_FILE_TOO_SHORT);
        EXPECT_EQ(FrameCount(), 0);
    }
}

TEST_F(Playback, RefusesWhatIsNoMedia) {
    const HiddenSystemFilters hidden;
    Bytes cutOff = ReadBytes(kHap1.Generate());
    // FFmpeg writes the index of a MOV file at its end unless told otherwise, so half a file has
    // none.
    cutOff.resize(cutOff.size() / 2);
    const std::string paths[] = {WriteTemporary("empty.avi", {}),
                                 WriteTemporary("noise.mp4", Bytes(5000, 0xA7)),
                                 WriteTemporary("cut.mov", cutOff)};
    for (const std::string& path : paths) {
        // For the empty file the chunked open starts with size 0 and yields no player, so the
        // calls after it must cope with null.
        for (const Origin origin : kOrigins) EXPECT_FALSE(OpenFrom(origin, path, true)) << path;
    }
    EXPECT_FALSE(Open("/no/such/file.avi"));
}

TEST_F(Playback, ChunksStayInsideTheirBuffer) {
    EXPECT_EQ(plugin_.StartOpenSourceFromBuffer(nullptr, VideoApi::DirectShow, 0), nullptr);
    EXPECT_EQ(plugin_.StartOpenSourceFromBuffer(nullptr, VideoApi::DirectShow, UINT64_MAX), nullptr);
    // This player was created without a source buffer, so there is nothing to end.
    EXPECT_EQ(EndChunks(plugin_.Create({.kind = PlayerKind::DirectShow})), nullptr);

    const uint8_t data[16] = {};
    player_ = plugin_.StartOpenSourceFromBuffer(nullptr, VideoApi::DirectShow, 16);
    // 6 + 10 fills the 16 bytes exactly; one byte further on, 7 + 10 = 17 is refused.
    EXPECT_TRUE(plugin_.AddChunkToSourceBuffer(player_, data, 6, 10));
    EXPECT_FALSE(plugin_.AddChunkToSourceBuffer(player_, data, 7, 10));
    // The sum wraps round to 4, which would seem to fit; offset and length must each be held
    // against the size. The next call does the same with the two swapped.
    EXPECT_FALSE(plugin_.AddChunkToSourceBuffer(player_, data, UINT64_MAX - 3, 8));
    EXPECT_FALSE(plugin_.AddChunkToSourceBuffer(player_, data, 8, UINT64_MAX - 3));
    EXPECT_FALSE(plugin_.AddChunkToSourceBuffer(player_, nullptr, 0, 1));
}

TEST_F(Playback, SeeksAndClosesAtAnyMomentLeaveNothingBehind) {
    // A fixed seed makes the random choices the same in every run, though the threads may still
    // interleave differently.
    std::mt19937 random(6);
    const auto torment = [&](Origin origin, const Medium& medium) {
        ASSERT_TRUE(OpenFrom(origin, medium.Generate(), medium.needsDemultiplexer));
        // Between 0 and 15 steps; with 0 the player is closed straight after the open.
        for (int step = random() % 16; step > 0; --step) {
            (random() % 4 ? plugin_.Play : plugin_.Pause)(player_);
            // Runs on the render thread while this thread seeks and, in the last step, closes, so
            // the calls can meet at any point.
            const auto render =
                host_.PostToRenderThread([&] { plugin_.UnityRenderEvent(RenderEvent::Render); });
            // Targets reach up to 0.99 s, beyond the end of the 0.8 s clips.
            plugin_.SetCurrentTime(player_, random() % 100 * 0.01, random() % 2);
            if (step == 1) Close();
            // Waiting keeps the events from piling up and ends this one before the next step
            // begins.
            render.wait();
        }
        // Covers the run without steps; after the others the player is already closed, and a
        // second close must do no harm.
        Close();
        plugin_.Issue(RenderEvent::Render);
        plugin_.Issue(RenderEvent::CollectGarbage);
    };
    const auto tormentAll = [&](std::initializer_list<Medium> media) {
        for (const Medium& medium : media) {
            for (const Origin origin : kOrigins) torment(origin, medium);
        }
    };
    tormentAll({kAvi, kMp4, kHap5, kHapY});
    // Counted after a first full round, so threads that stay on once started belong to the
    // baseline.
    const int threadCount = CountThreads();

    // Not with our own sound samples: Wine's audio renderer loses those that it has queued at a stop.
    // The renderer's caches may still grow by a few records; one frame or file is far more.
    AllocationWatch::Attach(plugin_.Module());
    tormentAll({kAvi, kMp4, kHap5});
    // Read before the HapY round, whose losses in the audio renderer would otherwise count here.
    EXPECT_LT(AllocationWatch::LiveBytes(), 2048);

    tormentAll({kHapY});
    // Threads may need a moment to wind down after a close, hence the wait instead of a single
    // count.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() <= threadCount; })) << CountThreads() - threadCount;
}

}  // namespace
}  // namespace Pelora::Testing
