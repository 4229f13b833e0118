// The keyed mutexes of textures that the private device shares with the engine's Direct3D 11 device.

#include "tests/host/SteppedPlayer.h"
#include "tests/renderer/RendererSuite.h"
#include "tests/standins/sharing/SharedTextures.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/TestMedia.h"
#include "tests/support/Wait.h"

#include <gtest/gtest-spi.h>

#include <thread>

namespace Pelora::Testing {
namespace {

class KeyedMutexTest : public testing::Test, protected LoadedRenderers {
protected:
    KeyedMutexTest() : LoadedRenderers(CreateEngineDevice11()) {
        EXPECT_TRUE(shared && Unity().EnsureTexture(*shared));
    }

    ComPtr<ID3D11Texture2D> NativeOn(Renderer& renderer) {
        return QueryAs<ID3D11Texture2D>(GetNativeResource(*shared, &renderer));
    }

    const TexturePtr shared =
        Private().AllocateTexture(4, 4, TextureFormat::Bgra8, {.renderTarget = true, .shared = true});
};

// What the product relies on: Windows answers these codes, and neither acquires the mutex.
TEST_F(KeyedMutexTest, StandInAnswersTimeOutsAndAbandonmentAsWindowsDoes) {
    const auto mine = QueryAs<IDXGIKeyedMutex>(NativeOn(Private()));
    const auto theirs = QueryAs<IDXGIKeyedMutex>(NativeOn(Unity()));
    ASSERT_EQ(mine->AcquireSync(0, INFINITE), S_OK);
    EXPECT_EQ(theirs->AcquireSync(0, 0), WAIT_TIMEOUT);
    EXPECT_EQ(theirs->AcquireSync(0, 5), WAIT_TIMEOUT);
    EXPECT_NONFATAL_FAILURE(theirs->ReleaseSync(0), "released without being acquired");

    SharedTextures::Abandon(NativeOn(Private()).Get());
    EXPECT_EQ(mine->ReleaseSync(0), S_OK);
    EXPECT_EQ(theirs->AcquireSync(0, INFINITE), WAIT_ABANDONED);
    EXPECT_NONFATAL_FAILURE(theirs->ReleaseSync(0), "released without being acquired");
    EXPECT_NONFATAL_FAILURE(SharedTextures::ExpectReadable(NativeOn(Unity()).Get()),
                            "without its keyed mutex");
}

TEST_F(KeyedMutexTest, OnlyItsHolderLocksAgainOrReleasesIt) {
    const auto expectHeld = [&] { SharedTextures::ExpectReadable(NativeOn(Private()).Get()); };
    ASSERT_TRUE(Private().LockTexture(shared.get(), 0));
    // The other thread is surely inside its lock by the time that its start is seen.
    std::atomic<bool> hasStarted = false;
    std::atomic<bool> isReleased = false;
    std::thread other([&] {
        hasStarted = true;
        const bool isLocked = Private().LockTexture(shared.get(), 0);
        EXPECT_TRUE(isLocked && isReleased) << "a second thread went on while the holder held the mutex";
        if (!isLocked) return;
        expectHeld();
        Private().UnlockTexture(shared.get(), 0);
    });
    ASSERT_TRUE(WaitUntil([&] { return hasStarted.load(); }));
    EXPECT_TRUE(Private().LockTexture(shared.get(), 0)) << "the holder may lock again";
    Private().UnlockTexture(shared.get(), 0);
    expectHeld();
    isReleased = true;
    Private().UnlockTexture(shared.get(), 0);
    other.join();

    ASSERT_TRUE(Private().LockTexture(shared.get(), 0));
    std::thread([&] { Private().UnlockTexture(shared.get(), 0); }).join();
    expectHeld();
    Private().UnlockTexture(shared.get(), 0);
    const RendererLock reading(&Unity(), shared.get());
    SharedTextures::ExpectReadable(NativeOn(Unity()).Get());
}

// A decode thread's first lock comes with its first upload, which must not end the process when memory
// has run out.
TEST(KeyedMutexHolders, AThreadNamesItselfWithoutMemory) {
    AllocationWatch::Attach(GetModuleHandleW(nullptr));
    std::thread([] {
        AllocationWatch::FailAllocation(1);
        const LockHolder holder = GetThreadHolder();
        const bool hasAllocated = !AllocationWatch::IsFailurePending();
        AllocationWatch::FailAllocation(0);
        EXPECT_FALSE(hasAllocated);
        EXPECT_EQ(GetThreadHolder(), holder);
    }).join();
}

TEST_F(KeyedMutexTest, AnAbandonedMutexIsNeitherHeldNorWrittenUnder) {
    const TexturePtr source = UploadImage(Private(), MakePattern(4, 4), {});
    SharedTextures::Abandon(NativeOn(Private()).Get());
    EXPECT_FALSE(Private().LockTexture(shared.get(), 0));
    Private().UnlockTexture(shared.get(), 0);
    EXPECT_FALSE(Private().CopyTextureResource(*shared, *source));
}

// The player's hand-over takes the engine's device's mutex after each transfer and gives it back
// before the next, and must not take an abandoned one for acquired.
TEST(KeyedMutexPlayers, AnAbandonedMutexIsNeitherWrittenUnderNorReleased) {
    StandInRig rig(CreateEngineDevice11());
    const SteppedPlayer player(rig, GenerateNumberedClip());
    rig.plugin.Play(player);
    player.Step();
    ASSERT_EQ(player.FrameNumber(), 1);
    ComPtr<ID3D11Resource> texture;
    static_cast<ID3D11ShaderResourceView*>(rig.plugin.GetTexturePointer(player))->GetResource(&texture);
    SharedTextures::Abandon(QueryAs<ID3D11Texture2D>(texture).Get());
    const int32_t frameCount = rig.plugin.GetTextureFrameCount(player);
    player.Step(2);
    EXPECT_EQ(rig.plugin.GetTextureFrameCount(player), frameCount);
}

// The render thread's extraction transfers a frame and leaves the engine's device holding the mutex;
// the game thread's next update must be able to take it back.
TEST(KeyedMutexPlayers, AHandOverThatAnExtractionEndedIsBegunOnTheGameThread) {
    StandInRig rig(CreateEngineDevice11());
    const SteppedPlayer player(rig, GenerateNumberedClip());
    rig.plugin.SetCurrentTime(player, 1, false);
    player.Engine().Settle();
    rig.plugin.StartExtractFrame(player);
    rig.plugin.Issue(RenderEvent::ExtractFrames);
    rig.plugin.WaitForExtract(player);
    ASSERT_EQ(player.FrameNumber(), 25);
    rig.plugin.Play(player);
    player.Step();
    EXPECT_EQ(player.FrameNumber(), 26);
}

}  // namespace
}  // namespace Pelora::Testing
