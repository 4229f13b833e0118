/*
 * Tests the pool that lends frame buffers to a producer and passes the finished ones to a
 * consumer. A frame is acquired, filled and released either as ready or as free; ready ones are
 * then taken by their time. Taking also frees frames that were overtaken, judged by sequence
 * number when the time matches, so that a looping clip works. The last test runs these calls from
 * several threads at once.
 */
#include "PeloraVideoDesktop/hap/FramePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace Pelora::Testing {
namespace {

using namespace Quen::VideoTransforms;

TEST(FramePool, HandsOutAlignedFramesUpToItsMaximumAndReusesTheLastReleased) {
    FramePool pool(1000, 2);
    PooledFrame* frames[] = {pool.AcquireFrame(), pool.AcquireFrame()};
    for (int index = 0; index < 2; ++index) {
        ASSERT_TRUE(frames[index]);
        EXPECT_EQ(frames[index]->index, index);
        EXPECT_EQ(frames[index]->buffer.size(), 1000u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(frames[index]->buffer.data()) % 512, 0u);
        std::ranges::fill(frames[index]->buffer, 1);
    }
    // A frame from outside the pool must not join it, even when released as ready: it can be
    // neither taken nor acquired afterwards.
    pool.ReleaseFrame(FramePool::NewUnpooledFrame(), true);
    EXPECT_FALSE(pool.TakeFrameAtTime(0));
    EXPECT_FALSE(pool.AcquireFrame());

    frames[0]->flags = PooledFrame::kDiscontinuity;
    pool.ReleaseFrame(frames[1], false);
    // Frame 0 is released last and therefore comes back first, with the flags of its earlier use
    // cleared.
    pool.ReleaseFrame(frames[0], false);
    EXPECT_EQ(pool.AcquireFrame(), frames[0]);
    EXPECT_EQ(frames[0]->flags, 0u);

    // A negative size becomes an empty buffer and a maximum of 0 becomes one frame.
    FramePool smallest(-1, 0);
    EXPECT_TRUE(smallest.AcquireFrame()->buffer.empty());
    EXPECT_FALSE(smallest.AcquireFrame());
}

TEST(FramePool, TakesTheFrameOfATimeAndFreesThoseItOvertakes) {
    const struct {
        int64_t timeHns;
        uint32_t takenSequence;
        int freed;
    } cases[] = {{5, 0, 0}, {80, 1, 0}, {10, 3, 2}, {20, 4, 3}, {15, 0, 1}, {85, 0, 3}, {99, 0, 4}};
    for (const auto& [timeHns, takenSequence, freed] : cases) {
        FramePool pool(8, 4);
        uint32_t sequence = 0;
        for (const int64_t readyHns : {80, 90, 10, 20}) {  // a clip that has just looped
            PooledFrame* frame = pool.AcquireFrame();
            frame->timeHns = readyHns;
            frame->sequence = ++sequence;
            pool.ReleaseFrame(frame, true);
        }
        const PooledFrame* taken = pool.TakeFrameAtTime(timeHns);
        // Sequence numbers start at 1, so 0 can stand for no frame taken.
        EXPECT_EQ(taken ? taken->sequence : 0, takenSequence) << timeHns;
        EXPECT_EQ(pool.CountAvailableFrames(), freed) << timeHns;
        // Recycling everything must spare the frame still held by the taker, hence 3 of 4.
        pool.RecycleFramesBefore(FramePool::kEverySequence);
        EXPECT_EQ(pool.CountAvailableFrames(), taken ? 3 : 4) << timeHns;
    }
}

TEST(FramePool, NeverGivesOneFrameToTwoThreads) {
    FramePool pool(64, 3);
    std::vector<std::jthread> threads;
    // Four threads share three frames, so an acquire may come back empty. A thread stamps its
    // frames with its own number as both content and time; a buffer lent twice would hold a
    // mixture.
    for (uint8_t number = 0; number < 4; ++number) {
        threads.emplace_back([&pool, number] {
            for (uint32_t round = 0; round < 3000; ++round) {
                if (PooledFrame* frame = pool.AcquireFrame()) {
                    std::ranges::fill(frame->buffer, number);
                    frame->timeHns = number;
                    frame->sequence = round;
                    pool.ReleaseFrame(frame, true);
                }
                if (PooledFrame* frame = pool.TakeFrameAtTime(number)) {
                    EXPECT_EQ(std::ranges::count(frame->buffer, number), 64);
                    pool.ReleaseFrame(frame, false);
                }
            }
        });
    }
    // Destroying the threads joins them, so the count below is taken after the last release.
    threads.clear();
    EXPECT_EQ(pool.CountAvailableFrames(), 3);
}

}  // namespace
}  // namespace Pelora::Testing
