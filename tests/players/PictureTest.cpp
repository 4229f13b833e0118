#include "tests/players/PlayerTest.h"
#include "tests/standins/sharing/SharedTextures.h"
#include "tests/support/Hooks.h"
#include "tests/support/Wait.h"

#include <future>

namespace Pelora::Testing {
namespace {

double AverageGreen(const Image& picture) {
    double sum = 0;
    for (const Pixel& pixel : picture.pixels) sum += pixel[1];
    return sum / static_cast<double>(picture.pixels.size());
}

class PictureTest : public EitherPlayerTest {
protected:
    // The texture holds that frame as FFmpeg decodes it, and the time stamp names it.
    testing::AssertionResult Shows(const SteppedPlayer& player, int number) {
        if (frames_.empty()) frames_ = DecodeFrames(clip);
        const Image picture = player.Picture();
        const int64_t timeHns = plugin.GetTextureTimeStamp(player);
        const int difference = MaxDifference(picture, frames_[number]);
        if (timeHns == number * kFrameHns && difference <= kColourTolerance)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "frame " << ReadFrameNumber(picture) << " stamped " << timeHns
                                           << " differs by " << difference << " from frame " << number;
    }

    // Without a private device the hardware player skips the frame that the engine shows at the change
    // by itself; otherwise the transfer of that frame is made to fail.
    void ExpectSizeChange(FrameSize video, FrameSize texture, bool mipmaps = false,
                          bool skipsFirstFrame = false) {
        SCOPED_TRACE(video.width);
        const std::string second = GenerateNumberedClip({.width = static_cast<int>(video.width),
                                                         .height = static_cast<int>(video.height),
                                                         .frameCount = 3});
        Recording recording = Record(GenerateNumberedClip({.frameCount = 6}));
        recording.AppendVideo(Record(second));
        const SteppedPlayer player(*this, recording, {.kind = GetParam(), .mipmaps = mipmaps});
        plugin.Play(player);
        player.Step(5);
        const Image old = player.Picture();

        // The first frame of the new size is never transferred, so what shows can only have been carried
        // over.
        if (!skipsFirstFrame)
            player.Engine().Change([](EngineConditions& engine) { engine.transferResult = E_FAIL; });
        player.Step();
        player.RunFrame();
        const Image carried = player.Picture();
        EXPECT_EQ(ReadFrameNumber(carried), 5);
        EXPECT_NEAR(AverageGreen(carried), AverageGreen(old), 3);
        EXPECT_EQ(FrameSize(carried.width, carried.height), texture);
        EXPECT_EQ(FrameSize(plugin.GetWidth(player), plugin.GetHeight(player)), texture);
        if (mipmaps)
            EXPECT_EQ(ReadFrameNumber(host.ReadTexture(plugin.GetTexturePointer(player), 1).ToImage()), 5);
        plugin.Pause(player);
        player.Advance(0.1);
        EXPECT_EQ(MaxDifference(player.Picture(), carried), 0) << "while paused";
        plugin.Play(player);

        player.Engine().Change([](EngineConditions& engine) { engine.transferResult = S_OK; });
        player.Step();
        EXPECT_EQ(player.FrameNumber(), 1);
        if (video == texture)
            EXPECT_LE(MaxDifference(player.Picture(), DecodeFrames(second)[1]), kColourTolerance);
    }

private:
    std::vector<Image> frames_;
};

TEST_P(PictureTest, FollowsPlayPauseSeekRateLoopAndEnd) {
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    EXPECT_STREQ(plugin.GetPlayerDescription(player),
                 IsHardware() ? "MF-MediaEngine-Hardware" : "MF-MediaEngine-Software");
    EXPECT_EQ(plugin.GetTextureFormat(player), 2);
    EXPECT_EQ(plugin.IsTextureSampleLinear(player), !IsHardware());
    EXPECT_TRUE(Shows(player, 0));

    plugin.Play(player);
    for (int number = 1; number <= 5; ++number) {
        player.Step();
        EXPECT_TRUE(Shows(player, number));
        EXPECT_EQ(plugin.GetTextureFrameCount(player), number + 1);
    }

    plugin.Pause(player);
    EXPECT_FALSE(plugin.IsPlaying(player));
    player.Advance(0.1);
    EXPECT_TRUE(Shows(player, 5));
    EXPECT_EQ(player.Engine().TransferCount(), 6) << "a tick without a new frame transfers nothing";
    player.Seek(1.3);
    EXPECT_TRUE(Shows(player, 32));

    plugin.Play(player);
    player.Seek(0.42);
    EXPECT_TRUE(Shows(player, 10));
    for (const auto& [rate, number] : {std::pair{2.0f, 20}, {-1.0f, 15}, {1.0f, 20}}) {
        plugin.SetPlaybackRate(player, rate);
        player.Advance(0.2);
        EXPECT_TRUE(Shows(player, number)) << rate;
        EXPECT_NEAR(plugin.GetCurrentTime(player), number * 0.04 + 0.02, 1e-4);
    }

    plugin.SetLooping(player, true);
    player.Seek(1.93);
    player.Advance(0.2);
    EXPECT_TRUE(plugin.IsPlaying(player));
    EXPECT_LT(player.FrameNumber(), 5);
    EXPECT_TRUE(Shows(player, player.FrameNumber()));

    plugin.SetLooping(player, false);
    player.Seek(1.93);
    player.Advance(0.2);
    EXPECT_TRUE(Shows(player, 49));
    EXPECT_TRUE(plugin.IsFinished(player));
    EXPECT_FALSE(plugin.IsPlaying(player));
    EXPECT_EQ(plugin.GetCurrentTime(player), plugin.GetDuration(player));
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
}

TEST_P(PictureTest, HonoursTenBitsAndKeepsTheMipChainUpToDate) {
    const SteppedPlayer player(*this, clip, {.kind = GetParam(), .mipmaps = true, .tenBit = true});
    plugin.Play(player);
    player.Step(21);
    EXPECT_TRUE(Shows(player, 21));

    // Only the hardware player knows ten bits.
    EXPECT_EQ(plugin.GetTextureFormat(player), IsHardware() ? 11 : 2);
    EXPECT_EQ(player.Engine().Settings().outputFormat,
              IsHardware() ? DXGI_FORMAT_R10G10B10A2_UNORM : DXGI_FORMAT_B8G8R8X8_UNORM);
    const Texels quarter = host.ReadTexture(plugin.GetTexturePointer(player), 2);
    EXPECT_EQ(quarter.mipCount, 8);
    EXPECT_EQ(quarter.width, 40);
    EXPECT_EQ(ReadFrameNumber(quarter.ToImage()), 21);
}

TEST_P(PictureTest, ASizeChangeCarriesTheOldPictureOver) {
    ExpectSizeChange({320, 192}, {320, 192});
    ExpectSizeChange({128, 96}, {128, 96}, true);
    ExpectSizeChange({80, 48}, {160, 96});  // smaller in the same shape is scaled up
    plugin.Deinit();
    plugin.Init(true);  // in linear colour, where a conversion too many would show
    ExpectSizeChange({96, 96}, {96, 96});
}

TEST_P(PictureTest, PlaysWithoutAPrivateDevice) {
    // Only a plain success of the start-up leads to a private device.
    static HRESULT (*startUp)(ULONG, DWORD);
    startUp = HookImport(
        plugin.Module(), "MFStartup",
        +[](ULONG version, DWORD flags) { return SUCCEEDED(startUp(version, flags)) ? S_FALSE : E_FAIL; });
    plugin.Deinit();
    plugin.Init(false);
    ExpectSizeChange({320, 192}, {320, 192}, false, IsHardware());
    EXPECT_EQ(SharedTextures::CountLive(), 0);
}

TEST_P(PictureTest, AnOpenPlayerCanOpenSomethingElse) {
    const SteppedPlayer player(*this, GenerateNumberedClip({.width = 96}), {.kind = GetParam()});
    ASSERT_EQ(plugin.EndOpenSource(player, ToWindowsPath(clip).c_str()), player);
    engines.Latest().Settle();
    plugin.RunFrame(player);
    EXPECT_TRUE(Shows(player, 0));
    EXPECT_EQ(StandInMediaEngines::CountAlive(), 1);
}

TEST_P(PictureTest, AFailedTransferIsReportedOnceAndKeepsThePicture) {
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    plugin.Play(player);
    player.Step();
    player.Engine().Change([](EngineConditions& engine) { engine.transferResult = E_FAIL; });
    player.Step();
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::DecodeFailed);
    player.RunFrame();
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
    EXPECT_TRUE(Shows(player, 1));

    player.Engine().Change([](EngineConditions& engine) { engine.transferResult = S_OK; });
    player.Step();
    EXPECT_TRUE(Shows(player, 3));
    EXPECT_EQ(plugin.GetTextureFrameCount(player), 3);
}

TEST_P(PictureTest, ASlowRenderThreadGetsTheNewestFrame) {
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    plugin.Play(player);
    for (int frame = 0; frame < 3; ++frame) {
        player.Engine().AdvanceClock(0.04);
        plugin.Update(player);
    }
    plugin.Issue(RenderEvent::Render);
    EXPECT_TRUE(Shows(player, 3));
    EXPECT_EQ(plugin.GetTextureFrameCount(player), 4);
}

TEST_P(PictureTest, ExtractionServesARequestOnTheRenderThreadAlone) {
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    const auto seek = [&](double seconds) {
        plugin.SetCurrentTime(player, seconds, false);
        player.Engine().Settle();
    };
    seek(1);
    plugin.StartExtractFrame(player);
    plugin.Issue(RenderEvent::ExtractFrames);
    plugin.WaitForExtract(player);
    EXPECT_TRUE(Shows(player, 25));

    seek(0.2);
    plugin.Issue(RenderEvent::ExtractFrames);
    EXPECT_TRUE(Shows(player, 25)) << "the request has been served";

    plugin.StartExtractFrame(player);
    plugin.WaitForExtract(player);
    plugin.Issue(RenderEvent::ExtractFrames);
    EXPECT_TRUE(Shows(player, 25)) << "the request has been given up";
}

// The render event holds the player list while it tries, and an attempt may change what the game
// thread reads, so nothing may be tried once the game thread has given up. Its waits are cut short
// here, so that it gives up while the render thread is still at it.
TEST_P(PictureTest, AnExtractionThatIsGivenUpEndsAtOnce) {
    static std::atomic<DWORD> hurriedThread = 0;
    static void (*sleep)(DWORD);
    sleep = HookImport(
        plugin.Module(), "Sleep", +[](DWORD milliseconds) {
            if (GetCurrentThreadId() != hurriedThread) sleep(milliseconds);
        });
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    const int ticksBefore = player.Engine().TickCount();
    plugin.StartExtractFrame(player);
    auto extraction = host.PostToRenderThread([&] { plugin.UnityRenderEvent(RenderEvent::ExtractFrames); });
    ASSERT_TRUE(WaitUntil([&] { return player.Engine().TickCount() > ticksBefore; }));
    hurriedThread = GetCurrentThreadId();
    plugin.WaitForExtract(player);
    hurriedThread = 0;
    const int ticks = player.Engine().TickCount();
    extraction.get();
    EXPECT_EQ(player.Engine().TickCount(), ticks);
    EXPECT_TRUE(Shows(player, 0));
}

// An attempt holds the extraction lock from start to end, and the game thread takes it to give up: so
// it never gives up while an attempt is under way. Here an attempt stands still inside its update until
// the game thread has met the held lock, or has returned without it.
TEST_P(PictureTest, GivingUpAnExtractionWaitsForTheAttemptUnderWay) {
    static std::atomic<DWORD> waitingThread = 0;
    static std::atomic<bool> hasMetHeldLock = false;
    static void (*sleep)(DWORD);
    static void (*enter)(CRITICAL_SECTION*);
    sleep = HookImport(
        plugin.Module(), "Sleep", +[](DWORD milliseconds) {
            if (GetCurrentThreadId() != waitingThread) sleep(milliseconds);
        });
    enter = HookImport(
        plugin.Module(), "EnterCriticalSection", +[](CRITICAL_SECTION* section) {
            if (GetCurrentThreadId() != waitingThread) return enter(section);
            if (TryEnterCriticalSection(section)) return;
            hasMetHeldLock = true;
            enter(section);
        });
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    player.Engine().Change([](EngineConditions& engine) { engine.holdsTicks = true; });
    const int ticksBefore = player.Engine().TickCount();
    plugin.StartExtractFrame(player);
    auto extraction = host.PostToRenderThread([&] { plugin.UnityRenderEvent(RenderEvent::ExtractFrames); });
    ASSERT_TRUE(WaitUntil([&] { return player.Engine().TickCount() > ticksBefore; }));

    std::atomic<bool> hasReturned = false;
    auto wait = std::async(std::launch::async, [&] {
        waitingThread = GetCurrentThreadId();
        plugin.WaitForExtract(player);
        hasReturned = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return hasMetHeldLock || hasReturned; }));
    EXPECT_FALSE(hasReturned) << "the game thread gave up while an attempt was under way";
    player.Engine().Change([](EngineConditions& engine) { engine.holdsTicks = false; });
    wait.get();
    extraction.get();
    EXPECT_TRUE(hasMetHeldLock);
}

TEST_P(PictureTest, APlayerOutlivesTheEnginesDevice) {
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    plugin.Play(player);
    host.SendDeviceEvent(UnityDeviceEvent::Shutdown);
    player.Step(2);
    EXPECT_EQ(plugin.GetTexturePointer(player), nullptr);
    EXPECT_NEAR(plugin.GetCurrentTime(player), 0.08, 1e-4);
}

// A clip of a few frames may be over before the game's next update: the engine has ended and its last
// frame is still waiting to be transferred. A clip of one frame shows it from the open on.
TEST_P(PictureTest, ShowsTheLastFrameOfAClipThatEndedBetweenTwoUpdates) {
    for (const int frameCount : {1, 2, 3}) {
        SCOPED_TRACE(frameCount);
        const std::string shortClip = GenerateNumberedClip({.frameCount = frameCount});
        const SteppedPlayer player(*this, shortClip, {.kind = GetParam()});
        plugin.Play(player);
        player.Engine().AdvanceClock(1);
        player.RunFrame();
        ASSERT_TRUE(plugin.IsFinished(player));
        EXPECT_EQ(player.FrameNumber(), frameCount - 1);
        EXPECT_EQ(plugin.GetTextureTimeStamp(player), (frameCount - 1) * kFrameHns);
        EXPECT_LE(MaxDifference(player.Picture(), DecodeFrames(shortClip).back()), kColourTolerance);
        EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
    }
}

INSTANTIATE_FOR_EITHER_PLAYER(PictureTest);

// Only the hardware player's textures are shared with the engine's device and have keyed mutexes.
using SharedPictureTest = PlayerTest;

// The old picture's mutex is lost with a device: the old texture may no longer be read, so the new
// one starts without its picture, and the frames of the new size still arrive.
TEST_F(SharedPictureTest, APictureWhoseMutexIsAbandonedIsNotCarriedOver) {
    Recording recording = Record(GenerateNumberedClip({.frameCount = 6}));
    recording.AppendVideo(Record(GenerateNumberedClip({.width = 320, .height = 192, .frameCount = 3})));
    const SteppedPlayer player(*this, recording);
    plugin.Play(player);
    player.Step(5);
    const Image old = player.Picture();
    ASSERT_EQ(ReadFrameNumber(old), 5);
    ComPtr<ID3D11Resource> texture;
    static_cast<ID3D11ShaderResourceView*>(plugin.GetTexturePointer(player))->GetResource(&texture);
    SharedTextures::Abandon(QueryAs<ID3D11Texture2D>(texture).Get());

    // Only a carry-over could put a picture into the new texture, whose content is otherwise undefined.
    player.Engine().Change([](EngineConditions& engine) { engine.transferResult = E_FAIL; });
    player.Step();
    player.RunFrame();
    const Image fresh = player.Picture();
    EXPECT_EQ(FrameSize(fresh.width, fresh.height), FrameSize(320, 192));
    EXPECT_FALSE(ReadFrameNumber(fresh) == 5 && std::abs(AverageGreen(fresh) - AverageGreen(old)) <= 3)
        << "the old picture was carried over";

    player.Engine().Change([](EngineConditions& engine) { engine.transferResult = S_OK; });
    player.Step();
    EXPECT_EQ(player.FrameNumber(), 1);
}

}  // namespace
}  // namespace Pelora::Testing
