#include "tests/players/PlayerTest.h"

#include "tests/standins/sharing/SharedTextures.h"
#include "tests/support/Hooks.h"
#include "tests/support/Wait.h"

#include <mutex>

namespace Pelora::Testing {
namespace {

using enum FrameSelectMode;

constexpr int kNoFrame = -1;

class FrameBufferingTest : public PlayerTest {
protected:
    void Open(OpenOptions options = {}, bool pausesWhenPrimed = false) {
        options.beforeOpen = [&](PlayerHandle handle) {
            plugin.SetFrameBufferingEnabled(handle, true, pausesWhenPrimed);
        };
        player.emplace(*this, clip, options);
        plugin.Play(*player);
    }

    BufferedFramesState State() const {
        BufferedFramesState state{};
        EXPECT_TRUE(plugin.GetBufferedFramesState(*player, &state));
        return state;
    }

    // Plays until the queue has taken in that frame, and has the render thread open its textures.
    void BufferUpTo(int number) const {
        const auto hasArrived = [&] {
            return plugin.GetTextureTimeStamp(*player) == player->Engine().FrameTimeHns();
        };
        ASSERT_TRUE(WaitUntil(hasArrived));
        while (player->Engine().FrameTimeHns() < number * kFrameHns) {
            ASSERT_FALSE(player->Engine().Settings().isPaused);
            player->Step();
            ASSERT_TRUE(WaitUntil(hasArrived));
        }
        player->RunFrame();
    }

    int ReadNumber(const TextureFrame& frame) {
        return ReadFrameNumber(host.ReadTexture(frame.texture).ToImage());
    }

    // The number on the locked frame, which its time stamp must name too.
    int Lock(FrameSelectMode mode, TextureFrame& frame, int64_t timeHns = 0, bool force = false) {
        if (!plugin.LockTextureFrame(*player, mode, timeHns, &frame, force)) return kNoFrame;
        const int number = ReadNumber(frame);
        EXPECT_EQ(frame.timeStampHns, number * kFrameHns);
        return number;
    }

    std::optional<SteppedPlayer> player;
};

using Counts = std::tuple<int, int, int>;

Counts FreeReadyAndPrimed(const BufferedFramesState& state) {
    return {state.freeCount, state.readyCount, state.primeCount};
}

TEST_F(FrameBufferingTest, PrimesWithSevenFramesAndAgainAfterAFlush) {
    engines.Conditions().holdsLoading = true;
    Open();
    EXPECT_EQ(FreeReadyAndPrimed(State()), Counts(12, 0, 0));
    EXPECT_EQ(std::pair(State().minTimeStampHns, State().maxTimeStampHns), std::pair(INT64_MAX, INT64_MIN));
    player->Engine().Change([](EngineConditions& engine) { engine.holdsLoading = false; });
    player->RunFrame();

    BufferUpTo(5);
    TextureFrame frame{.readyCounter = 99};
    EXPECT_EQ(FreeReadyAndPrimed(State()), Counts(6, 6, 0));
    for (const auto mode : {Default, Newest, Oldest, OldestOncePerArrival, AtTime, NearestTime})
        EXPECT_EQ(Lock(mode, frame), kNoFrame);
    EXPECT_EQ(Lock(Oldest, frame, 0, true), 0);
    EXPECT_EQ(std::tie(frame.frameCounter, frame.readyCounter, frame.flags), std::tuple(1, 99, 0u));

    BufferUpTo(7);
    EXPECT_EQ(FreeReadyAndPrimed(State()), Counts(4, 7, 1));
    EXPECT_EQ(std::pair(State().minTimeStampHns, State().maxTimeStampHns),
              std::pair(kFrameHns, 7 * kFrameHns));

    plugin.FlushFrameBuffering(*player);
    EXPECT_EQ(FreeReadyAndPrimed(State()), Counts(11, 0, 0)) << "the locked frame stays locked";
    BufferUpTo(14);
    EXPECT_EQ(State().primeCount, 1);
    EXPECT_EQ(ReadNumber(frame), 0);
    for (int unlock = 0; unlock < 2; ++unlock) plugin.UnlockTextureFrame(*player, &frame);
    EXPECT_EQ(FreeReadyAndPrimed(State()), Counts(5, 7, 1));
}

TEST_F(FrameBufferingTest, EveryModeTakesItsFrame) {
    struct Attempt {
        FrameSelectMode mode;
        int64_t timeHns;
        int number;
    };
    // Each row starts with the frames 0 to 7 ready, and gives none back.
    const std::vector<Attempt> cases[] = {
        {{Default, 0, 7}, {Newest, 0, kNoFrame}, {Oldest, 0, kNoFrame}, {AtTime, 0, 0}},
        {{Oldest, 0, 0}, {Oldest, 0, 1}, {OldestOncePerArrival, 0, kNoFrame}, {Newest, 0, 7}},
        {{OldestOncePerArrival, 0, 0},
         {OldestOncePerArrival, 0, kNoFrame},
         {static_cast<FrameSelectMode>(12), 0, kNoFrame}},
        {{AtTime, 2 * kFrameHns + 1000, kNoFrame},
         {AtTime, 2 * kFrameHns + 999, 2},
         {AtTime, 2 * kFrameHns, kNoFrame},
         {AtElapsedTime, 4 * kFrameHns - 999, 4},
         {AtExternalTime, 3 * kFrameHns, 3},
         {AtTime, -1, kNoFrame},
         {Oldest, 0, 5}},
        {{NearestTime, -1, kNoFrame},
         {NearestTime, 5 * kFrameHns / 2, 2},
         {NearestTime, 2 * kFrameHns + 1, 3},
         {NearestTime, INT64_MAX - 1, 7}},
    };
    for (const std::vector<Attempt>& attempts : cases) {
        Open();
        BufferUpTo(7);
        for (const Attempt& attempt : attempts) {
            TextureFrame frame{};
            EXPECT_EQ(Lock(attempt.mode, frame, attempt.timeHns), attempt.number)
                << "row " << &attempts - cases << ", attempt " << &attempt - attempts.data();
        }
    }
}

TEST_F(FrameBufferingTest, NamingThePreviousFrameFreesItAndAllOlderOnes) {
    Open({.mipmaps = true, .tenBit = true});
    BufferUpTo(7);
    TextureFrame frame{};
    EXPECT_EQ(Lock(AtTime, frame, 2 * kFrameHns), 2);
    EXPECT_EQ(FreeReadyAndPrimed(State()), Counts(4, 7, 1));
    EXPECT_EQ(Lock(AtTime, frame, 5 * kFrameHns), 5);
    EXPECT_EQ(FreeReadyAndPrimed(State()), Counts(9, 2, 1));
    auto* earlierView = static_cast<IUnknown*>(frame.texture);
    BufferUpTo(8);
    EXPECT_EQ(Lock(OldestOncePerArrival, frame), 6);

    const Texels half = host.ReadTexture(frame.texture, 1);
    EXPECT_EQ(half.format, DXGI_FORMAT_R10G10B10A2_UNORM);
    EXPECT_EQ(ReadFrameNumber(half.ToImage()), 6);

    // Releasing takes back one reference of the caller's. A stranger's handle is not followed, nor is a
    // texture that the frame was not handed out with.
    auto* view = static_cast<IUnknown*>(frame.texture);
    const ULONG raised = view->AddRef();
    const ULONG earlierRaised = earlierView->AddRef();
    const TextureFrame stranger{.texture = view, .handle = 8};
    const TextureFrame mislabelled{.texture = earlierView, .handle = frame.handle};
    plugin.ReleaseTextureFrame(*player, &stranger);
    plugin.UnlockTextureFrame(*player, &stranger);
    plugin.ReleaseTextureFrame(*player, &mislabelled);
    plugin.ReleaseTextureFrame(*player, &frame);
    EXPECT_EQ(view->AddRef(), raised);
    EXPECT_EQ(earlierView->AddRef(), earlierRaised + 1);
    view->Release();
    earlierView->Release();
    earlierView->Release();
}

// The engine's reference was taken on a view of the old device, which only that reference keeps alive.
// The texture's view on the new device, opened at the first render event, was never the engine's.
TEST_F(FrameBufferingTest, AFrameLockedBeforeTheDeviceWasMadeAnewGivesBackItsOldView) {
    for (const bool rendersFirst : {false, true}) {
        SCOPED_TRACE(rendersFirst ? "after a render event" : "before any render event");
        Open();
        BufferUpTo(7);
        TextureFrame frame{};
        ASSERT_EQ(Lock(Oldest, frame), 0);
        auto* view = static_cast<IUnknown*>(frame.texture);
        view->AddRef();  // the engine's
        view->AddRef();  // ours, to watch the count
        host.SendDeviceEvent(UnityDeviceEvent::Shutdown);
        plugin.UnityPluginLoad(host.Interfaces());
        if (rendersFirst) plugin.Issue(RenderEvent::Render);

        const int sharedCount = SharedTextures::CountLive();
        const ULONG held = view->AddRef() - 1;
        view->Release();
        plugin.ReleaseTextureFrame(*player, &frame);
        EXPECT_EQ(view->Release(), held - 2) << "the engine's reference was not the one given back";
        EXPECT_EQ(SharedTextures::CountLive(), sharedCount);

        plugin.UnlockTextureFrame(*player, &frame);
        BufferUpTo(9);
        EXPECT_EQ(Lock(Newest, frame), 9);
    }
}

// A close ends the frame-buffer thread while the render thread may be updating the player for an
// extraction. Here it updates right after the thread has ended, before the close has the player again.
TEST_F(FrameBufferingTest, AReopenThatMeetsAnExtractionLeavesNoThreadRunning) {
    static std::function<void()> afterJoin;
    static DWORD (*wait)(HANDLE, DWORD);
    wait = HookImport(
        plugin.Module(), "WaitForSingleObject", +[](HANDLE handle, DWORD milliseconds) {
            const DWORD result = wait(handle, milliseconds);
            if (milliseconds == INFINITE && GetThreadId(handle) != 0 && afterJoin)
                std::exchange(afterJoin, {})();
            return result;
        });
    static std::mutex startedLock;
    static std::vector<UniqueHandle> started;
    static std::atomic<bool> isRecording = false;
    static HANDLE (*create)(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE, void*, DWORD, DWORD*);
    create = HookImport(
        plugin.Module(), "CreateThread",
        +[](SECURITY_ATTRIBUTES* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
            DWORD flags, DWORD* id) {
            const HANDLE thread = create(security, stackSize, start, parameter, flags, id);
            HANDLE copy = nullptr;
            std::lock_guard hold(startedLock);
            if (thread && isRecording &&
                DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE,
                                0))
                started.emplace_back(copy);
            return thread;
        });

    Open();
    BufferUpTo(2);
    plugin.Pause(*player);
    afterJoin = [&] {
        isRecording = true;
        plugin.StartExtractFrame(*player);
        auto extraction =
            host.PostToRenderThread([&] { plugin.UnityRenderEvent(RenderEvent::ExtractFrames); });
        plugin.WaitForExtract(*player);
        extraction.get();
        isRecording = false;
    };
    ASSERT_EQ(plugin.EndOpenSource(*player, ToWindowsPath(clip).c_str()), *player);
    EXPECT_FALSE(afterJoin) << "the close joined no thread";
    for (const UniqueHandle& thread : started) EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);

    EXPECT_TRUE(plugin.RunUntil(*player, [&] { return State().readyCount == 1; }))
        << "the new open buffers with a thread of its own";
}

TEST_F(FrameBufferingTest, AFullQueuePausesTheEngineUntilMoreThanHalfIsFree) {
    const auto isEnginePaused = [&] { return player->Engine().Settings().isPaused; };
    Open();
    BufferUpTo(9);
    ASSERT_TRUE(WaitUntil(isEnginePaused));
    EXPECT_TRUE(plugin.IsPlaying(*player));

    TextureFrame frame{};
    EXPECT_EQ(Lock(AtTime, frame, 20 * kFrameHns), kNoFrame);
    EXPECT_EQ(State().minTimeStampHns, kFrameHns) << "a starved queue drops its oldest frame";
    for (int number = 1; number <= 4; ++number) EXPECT_EQ(Lock(Oldest, frame), number);
    EXPECT_EQ(State().freeCount, 6);
    EXPECT_TRUE(isEnginePaused());
    plugin.UnlockTextureFrame(*player, &frame);
    EXPECT_TRUE(WaitUntil([&] { return !isEnginePaused(); }));
}

TEST_F(FrameBufferingTest, PausesOnceWhenPrimedIfAsked) {
    Open({}, true);
    BufferUpTo(6);
    ASSERT_TRUE(WaitUntil([&] { return !plugin.IsPlaying(*player); }));
    EXPECT_TRUE(player->Engine().Settings().isPaused);
    plugin.Play(*player);
    BufferUpTo(8);
    EXPECT_TRUE(plugin.IsPlaying(*player));
}

TEST_F(FrameBufferingTest, AgainstARunningClockNoFrameComesTwiceOrChangesWhileLocked) {
    engines.Conditions().clockRuns = true;
    Open();
    plugin.SetLooping(*player, true);
    TextureFrame kept{};
    int keptNumber = kNoFrame;
    ASSERT_TRUE(plugin.RunUntil(*player, [&] { return (keptNumber = Lock(Oldest, kept)) != kNoFrame; }));

    TextureFrame frame{};
    for (int counter = kept.frameCounter, count = 0; count < 30; ++count) {
        int number = kNoFrame;
        ASSERT_TRUE(plugin.RunUntil(*player, [&] { return (number = Lock(Oldest, frame)) != kNoFrame; }));
        EXPECT_GT(frame.frameCounter, std::exchange(counter, frame.frameCounter));
        EXPECT_NE(frame.texture, kept.texture);
    }
    EXPECT_EQ(ReadNumber(kept), keptNumber);
}

TEST_F(FrameBufferingTest, WithoutAQueueFramesTakeTheDirectWay) {
    for (const PlayerKind kind : {PlayerKind::Hardware, PlayerKind::Software}) {
        player.emplace(*this, clip, OpenOptions{.kind = kind});
        plugin.SetFrameBufferingEnabled(*player, true, false);
        plugin.Play(*player);
        player->Step(2);
        EXPECT_EQ(player->FrameNumber(), 2);
        BufferedFramesState state{};
        TextureFrame frame{};
        EXPECT_FALSE(plugin.GetBufferedFramesState(*player, &state));
        EXPECT_EQ(Lock(Newest, frame, 0, true), kNoFrame);
    }
}

}  // namespace
}  // namespace Pelora::Testing
