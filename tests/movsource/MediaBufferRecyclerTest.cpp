/*
 * Checks when a recycler hands out the same memory again, with the byte left in a buffer as its
 * mark. Refill reads the old mark before it writes a new one, so its result tells which earlier
 * fill the memory last had.
 */
#include "PeloraVideoDesktop/movsource/MediaBufferRecycler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Pelora::Testing {
namespace {

// Fills the buffer and answers the byte that it began with.
uint8_t Refill(const ComPtr<IMFMediaBuffer>& buffer, size_t length, uint8_t value) {
    const MediaBufferLock bytes(buffer.Get());
    EXPECT_EQ(bytes.Data().size(), length);
    EXPECT_GE(bytes.Capacity().size(), length + 8192);
    const uint8_t before = bytes.Data()[0];
    std::ranges::fill(bytes.Data(), value);
    return before;
}

TEST(MediaBufferRecycler, ReusesOnlyBuffersThatAreReleasedAndLargeEnough) {
    ComPtr<IMFMediaBuffer> first, second;
    Quen::MediaSources::MediaBufferRecycler recycler;  // ends before its buffers
    ASSERT_EQ(recycler.Take(1000, first), S_OK);
    Refill(first, 1000, 1);
    ASSERT_EQ(recycler.Take(1000, second), S_OK);
    Refill(second, 1000, 2);
    EXPECT_EQ(Refill(first, 1000, 3), 1);

    first.Reset();
    ASSERT_EQ(recycler.Take(1100, first), S_OK);
    // A 3 means that the memory of the first buffer came back, and that it had room for 1100 bytes
    // although 1000 were asked for.
    EXPECT_EQ(Refill(first, 1100, 4), 3);
    first.Reset();
    ASSERT_EQ(recycler.Take(5000, first), S_OK);
    Refill(first, 5000, 5);
}

}  // namespace
}  // namespace Pelora::Testing
