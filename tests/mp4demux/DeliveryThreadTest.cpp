/*
 * Drives a delivery thread through quick restarts and through stops issued by its own callback,
 * with atomics telling the test how far the callback got.
 */
#include "PeloraVideoDesktop/mp4demux/DeliveryThread.h"

#include "tests/support/Wait.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;

TEST(DeliveryThread, RunsTheSegmentOfEveryRestartWhetherOrNotTheLastOneHadEnded) {
    std::atomic<int64_t> startHns = -1;
    // An odd start ends its segment at once and an even one spins until interrupted, so the
    // restart to 3 has to cut off segment 2, while segment 1 ends by itself.
    DeliveryThread thread([&](const Segment& segment) {
        startHns = segment.startHns;
        while (segment.startHns % 2 == 0 && !thread.IsInterrupted()) std::this_thread::yield();
    });
    thread.StartThread({});
    for (int64_t next = 1; next < 100; ++next) {
        thread.Hold();
        thread.Restart({.startHns = next});
        ASSERT_TRUE(WaitUntil([&] { return startHns == next; }));
    }
}

// A filter downstream may stop the graph from inside Receive.
TEST(DeliveryThread, CanStopItselfAndBeStartedAgain) {
    std::atomic<int> stopCount = 0;
    DeliveryThread thread([&](const Segment&) {
        thread.StopThread();
        ++stopCount;
    });
    for (int round = 1; round < 20; ++round) {
        thread.StartThread({});
        ASSERT_TRUE(WaitUntil([&] { return stopCount == round; }));
    }
}

}  // namespace
}  // namespace Pelora::Testing
