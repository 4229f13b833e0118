/*
 * Passes textures from a producer to the engine's renderer by their state: FindFreeFrame picks one
 * to fill, MakeReady queues it, a Take method locks it and Unlock frees it. After a Flush the
 * queue primes, and takes without force get nothing until enough frames are ready. lock_ must let
 * the same thread lock it again, since MakeReady, Flush and FreeOldestReadyFrame call other
 * locking methods while they hold it.
 */
#include "PeloraVideoDesktop/players/hardware/BufferedFrameQueue.h"

#include "renderer/UnityGraphics.h"

#include <optional>

namespace Quen::Win8Hardware {
namespace {

using enum BufferedFrame::State;
using OptionalRank = std::optional<int64_t>;

bool IsOnBothDevices(const BufferedFrame& frame) {
    // The second instance is the one that CreateUnityInstances makes. The texture must not be
    // null.
    return GetTextureInstanceCount(*frame.texture) == 2;
}

}  // namespace

BufferedFrameQueue::~BufferedFrameQueue() {
    const auto unityRenderer = Pelora::GetUnityRenderer();
    for (BufferedFrame& frame : frames_) {
        if (unityRenderer && frame.texture) unityRenderer->ReleaseTextureViews(*frame.texture);
    }
}

void BufferedFrameQueue::CreateUnityInstances(Pelora::Renderer& unityRenderer) {
    for (BufferedFrame& frame : frames_) {
        if (!frame.texture || IsOnBothDevices(frame)) continue;
        if (unityRenderer.CreateTexture(*frame.texture)) unityRenderer.AddRefTextureViews(*frame.texture);
    }
}

Pelora::BufferedFramesState BufferedFrameQueue::GetState() const {
    std::lock_guard hold(lock_);
    Pelora::BufferedFramesState state = {.primeCount = primeCount_};
    int64_t earliest = INT64_MAX;
    int64_t latest = INT64_MIN;
    for (const BufferedFrame& frame : frames_) {
        if (frame.state == Free) ++state.freeCount;
        if (frame.state != Ready) continue;
        ++state.readyCount;
        earliest = std::min(earliest, frame.timeStampHns);
        latest = std::max(latest, frame.timeStampHns);
    }
    // With no frame ready the minimum is INT64_MAX and the maximum INT64_MIN, so readyCount has to
    // be looked at first.
    state.minTimeStampHns = earliest;
    state.maxTimeStampHns = latest;
    return state;
}

template <class Rank>
BufferedFrame* BufferedFrameQueue::FindBest(BufferedFrame::State state, Rank&& rank) {
    BufferedFrame* best = nullptr;
    std::pair<int64_t, int32_t> bestKey;
    for (BufferedFrame& frame : frames_) {
        // A ready frame stays out of reach until CreateUnityInstances has given it a second
        // instance, although GetState counts it.
        if (frame.state != state || !frame.texture || (state == Ready && !IsOnBothDevices(frame))) continue;
        const OptionalRank frameRank = rank(frame);
        if (!frameRank) continue;
        // The lowest key wins, and the frame counter settles equal ranks.
        const std::pair key(*frameRank, frame.frameCounter);
        if (best && key >= bestKey) continue;
        best = &frame;
        bestKey = key;
    }
    return best;
}

template <class Rank>
BufferedFrame* BufferedFrameQueue::Take(bool force, Rank&& rank) {
    std::lock_guard hold(lock_);
    BufferedFrame* frame = isPriming_ && !force ? nullptr : FindBest(Ready, rank);
    if (frame) frame->state = Locked;
    return frame;
}

template <class Condition>
void BufferedFrameQueue::FreeWhere(Condition&& condition) {
    std::lock_guard hold(lock_);
    for (BufferedFrame& frame : frames_) {
        if (condition(frame)) frame.state = Free;
    }
}

BufferedFrame* BufferedFrameQueue::FindFreeFrame() {
    // Freeing leaves the counter alone, so this is the free frame whose last picture is the
    // oldest.
    return FindBest(Free, [](const BufferedFrame& frame) { return frame.frameCounter; });
}

void BufferedFrameQueue::MakeReady(BufferedFrame& frame, int64_t timeStampHns, int32_t frameCounter) {
    std::lock_guard hold(lock_);
    frame.state = Ready;
    frame.timeStampHns = timeStampHns;
    frame.frameCounter = frameCounter;
    ++readyCounter_;
    // The count includes the frame just added. Once priming is over, running low on frames does
    // not bring it back; a Flush does.
    if (isPriming_ && GetState().readyCount >= kPrimedCount) {
        isPriming_ = false;
        ++primeCount_;
    }
}

BufferedFrame* BufferedFrameQueue::TakeNewest(int32_t lowestCounter, bool force) {
    return Take(force, [&](const BufferedFrame& frame) {
        // Negated, the highest counter ranks lowest: 7 and 9 rank as -7 and -9, so 9 is taken.
        // Widening first keeps INT32_MIN from overflowing.
        return frame.frameCounter >= lowestCounter ? OptionalRank(-int64_t{frame.frameCounter})
                                                   : std::nullopt;
    });
}

BufferedFrame* BufferedFrameQueue::TakeNextAfter(int32_t lowestCounter, bool force) {
    return Take(force, [&](const BufferedFrame& frame) {
        return frame.frameCounter >= lowestCounter ? OptionalRank(frame.frameCounter) : std::nullopt;
    });
}

BufferedFrame* BufferedFrameQueue::TakeNearest(int64_t timeHns, int64_t toleranceHns, bool force) {
    return Take(force, [&](const BufferedFrame& frame) {
        const auto [earlier, later] = std::minmax(timeHns, frame.timeStampHns);
        const uint64_t distance = static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier);
        // The limit itself is out: for time 1000 and tolerance 300, a frame at 800 (distance 200)
        // beats one at 1250 (250), and one at 1300 is refused.
        return distance < static_cast<uint64_t>(toleranceHns) ? OptionalRank(distance) : std::nullopt;
    });
}

BufferedFrame* BufferedFrameQueue::FindByHandle(uint64_t handle) {
    const auto found = std::ranges::find(frames_, handle, &BufferedFrame::Handle);
    return found == frames_.end() ? nullptr : &*found;
}

void BufferedFrameQueue::Unlock(uint64_t handle) {
    FreeWhere([&](const BufferedFrame& frame) { return frame.state == Locked && frame.Handle() == handle; });
}

void BufferedFrameQueue::FreeReadyFramesBefore(int32_t frameCounter) {
    FreeWhere([&](const BufferedFrame& frame) {
        return frame.state == Ready && frame.frameCounter < frameCounter;
    });
}

void BufferedFrameQueue::FreeOldestReadyFrame() {
    std::lock_guard hold(lock_);
    // Frees nothing while priming, as the take is not forced.
    if (BufferedFrame* oldest = TakeNextAfter(INT32_MIN, false)) oldest->state = Free;
}

void BufferedFrameQueue::Flush(bool freesLockedFrames) {
    std::lock_guard hold(lock_);
    // Without freesLockedFrames, a locked frame stays with its holder until Unlock.
    FreeWhere([&](const BufferedFrame& frame) { return frame.state == Ready || freesLockedFrames; });
    isPriming_ = true;
    primeCount_ = 0;
}

}  // namespace Quen::Win8Hardware
