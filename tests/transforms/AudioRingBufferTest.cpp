/*
 * Checks a byte ring that stores each write in one piece, either behind the newest data or at the
 * start of the memory. One test follows the positions by hand, and the other compares thousands of
 * random steps with a plain queue.
 */
#include "PeloraVideoDesktop/transforms/AudioRingBuffer.h"

#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace Pelora::Testing {
namespace {

TEST(AudioRingBuffer, ContinuesAtTheStartWhenThatHasMoreRoom) {
    Quen::AudioRingBuffer ring(10);
    ASSERT_EQ(ring.Write(Bytes{0, 1, 2, 3, 4, 5, 6, 7}), 8u);
    // Only 2 bytes are free behind the 8 held, and a write is taken whole or not at all.
    EXPECT_EQ(ring.Write(Bytes(3)), 0u);
    const uint8_t* start = ring.Peek(8);
    ASSERT_TRUE(ring.Consume(6));
    EXPECT_EQ(ring.Peek(2), start + 6) << "a read inside one region is not copied";

    // Now 6 bytes are free at the start and 2 at the end, so the write goes to the start and the
    // end stays unused. That is why one more byte is refused.
    ASSERT_EQ(ring.Write(Bytes{8, 9, 10, 11, 12, 13}), 6u);
    EXPECT_EQ(ring.Write(Bytes(1)), 0u);
    const uint8_t* joined = ring.Peek(5);
    EXPECT_EQ(Bytes(joined, joined + 5), (Bytes{6, 7, 8, 9, 10}));

    ring.Reset();
    EXPECT_EQ(ring.Write(Bytes(10)), 10u);
}

TEST(AudioRingBuffer, GivesBackWhatItTookInOrder) {
    Quen::AudioRingBuffer ring(64);
    std::deque<uint8_t> expected;
    std::mt19937 random(1);
    for (int step = 0; step < 20'000; ++step) {
        Bytes data(random() % 24);
        for (uint8_t& byte : data) byte = random();
        // Free room may be split in two, so a refusal is accepted once the held and the new bytes
        // pass 32 of the 64: 10 held and 23 offered may fail, 9 and 23 may not.
        if (ring.Write(data) != 0)
            expected.insert(expected.end(), data.begin(), data.end());
        else
            ASSERT_TRUE(data.empty() || expected.size() + data.size() > 64 / 2)
                << "refused with room to spare";
        ASSERT_EQ(ring.FillLevel(), expected.size());

        const size_t length = random() % 24;
        const uint8_t* bytes = ring.Peek(length);
        // A length of 0 must give a pointer even when the ring is empty.
        ASSERT_EQ(bytes != nullptr, length <= expected.size());
        if (bytes) {
            ASSERT_TRUE(std::equal(bytes, bytes + length, expected.begin()));
            expected.erase(expected.begin(), expected.begin() + length);
        }
        ASSERT_EQ(ring.Consume(length), bytes != nullptr);
    }
}

}  // namespace
}  // namespace Pelora::Testing
