/*
 * Checks the worker threads that Hap decoders share, by recording which thread runs each chunk and
 * by decoding real frames. Decoders register as users with StartWorkers and leave with StopWorkers
 * or on destruction, while HapDispatchChunks takes no pool argument and uses whatever workers
 * exist at that moment. This state outlives a single decoder, so a test must end with no user left
 * or it would disturb the next.
 */
#include "PeloraVideoDesktop/hap/HapWorkerPool.h"

#include "PeloraVideoDesktop/hap/HapDecoder.h"
#include "tests/hap/HapWriter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>

namespace Pelora::Testing {
namespace {

using namespace Quen;

template <class Job>
void Dispatch(uint32_t count, Job job) {
    // The lambda captures nothing, so it converts to a plain function pointer, and the job travels
    // as its address. The job lives in this call's frame, so every chunk must be done before the
    // dispatch returns.
    HapDispatchChunks(
        [](void* parameter, uint32_t index) noexcept { (*static_cast<Job*>(parameter))(index); }, &job,
        count);
}

std::set<std::thread::id> ListThreadsThatRun(uint32_t count) {
    std::vector<std::thread::id> threads(count);
    // Each chunk writes its own element, so no lock is needed; the set then drops the repeats.
    Dispatch(count, [&](uint32_t index) { threads[index] = std::this_thread::get_id(); });
    return {threads.begin(), threads.end()};
}

bool RunsOnTheCaller(uint32_t count) {
    return ListThreadsThatRun(count) == std::set{std::this_thread::get_id()};
}

TEST(HapWorkerPool, HasWorkersFromTheFirstUserToTheLast) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(RunsOnTheCaller(4));
        HapDecoder first(3, HapFormat::Hap1, 4, 4), second(8, HapFormat::Hap1, 4, 4);
        first.StartWorkers();
        // Stopping a decoder that never started must not count against the first one. Likewise the
        // second stop of the first decoder, below, must not take away the workers that the second
        // still uses.
        second.StopWorkers();
        second.StartWorkers();
        first.StopWorkers();
        first.StopWorkers();
        EXPECT_TRUE(RunsOnTheCaller(1));
        EXPECT_FALSE(RunsOnTheCaller(2));
        // The limit is the 3 of the first user, although the second asked for 8 and is the only
        // one left.
        EXPECT_LE(ListThreadsThatRun(200).size(), 3u);
    }
}

TEST(HapWorkerPool, RunsChunksSideBySideAndGivesTheNinthToAFreedWorker) {
    HapDecoder decoder(8, HapFormat::Hap1, 4, 4);
    decoder.StartWorkers();
    std::atomic<int> started = 0;
    Dispatch(9, [&](uint32_t index) {
        ++started;
        // Chunk 5 waits for eight starts, the others for nine. With eight threads the count stops
        // at 8, chunk 5 returns, its thread takes the ninth chunk, and that start releases the
        // rest. Fewer threads would never reach 8.
        EXPECT_TRUE(WaitUntil([&] { return started >= (index == 5 ? 8 : 9); }));
    });
    EXPECT_EQ(started, 9);
}

TEST(HapWorkerPool, ServesCallersWhileUsersComeAndGo) {
    // Never registered, yet it decodes for all four threads at once, with or without workers.
    const HapDecoder unregistered(8, HapFormat::HapM, 64, 64);
    std::latch start(4);
    std::vector<std::jthread> callers;
    for (uint32_t caller = 0; caller < 4; ++caller) {
        callers.emplace_back([&, caller] {
            const Bytes blocks = MakeHapBlocks(HapFormat::HapM, 64, 64, caller);
            const Bytes frame = WriteHapFrame(HapFormat::HapM, blocks, {.chunkCount = 12});
            start.arrive_and_wait();
            for (int round = 0; round < 40; ++round) {
                HapDecoder user(8, HapFormat::Hap1, 4, 4);
                // Callers 0 and 1 register in each round and leave when the decoder is destroyed,
                // so workers come and go during the decodes of the others.
                if (caller < 2) user.StartWorkers();
                Bytes output(blocks.size());
                EXPECT_TRUE(unregistered.Decode(frame.data(), frame.size(), output.data(), output.size()));
                EXPECT_EQ(output, blocks);
            }
        });
    }
    // Destroying the threads joins them; only then is the last user certain to be gone.
    callers.clear();
    EXPECT_TRUE(RunsOnTheCaller(4));
}

}  // namespace
}  // namespace Pelora::Testing
