/*
 * Drives a memory allocator through its life cycle: set properties, commit, hand out samples,
 * decommit and configure again. The tests check which calls are refused in which state, how the
 * buffers lie in memory, and how a blocked request ends. Samples that are still out keep the
 * allocator alive and its properties locked.
 */
#include "platform/directshow/Allocator.h"

#include "platform/directshow/MediaType.h"

#include <gtest/gtest.h>

#include <future>

namespace Pelora::Testing {
namespace {

class AllocatorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMemoryAllocator(allocator_), S_OK); }

    HRESULT Configure(ALLOCATOR_PROPERTIES wanted) {
        ALLOCATOR_PROPERTIES actual = {};
        return allocator_->SetProperties(&wanted, &actual);
    }

    HRESULT Take(ComPtr<IMediaSample>& sample, DWORD flags = 0) {
        return allocator_->GetBuffer(&sample, nullptr, nullptr, flags);
    }

    ComPtr<IMemAllocator> allocator_;
};

TEST_F(AllocatorTest, BuffersAreAlignedAndApartAndOutliveTheirAllocator) {
    EXPECT_EQ(allocator_->Commit(), VFW_E_SIZENOTSET);
    EXPECT_EQ(Configure({2, 250, 3, 0}), VFW_E_BADALIGN);
    ASSERT_EQ(Configure({.cBuffers = 2, .cbBuffer = 250, .cbAlign = 256, .cbPrefix = 10}), S_OK);
    ASSERT_EQ(allocator_->Commit(), S_OK);
    EXPECT_EQ(Configure({1, 1, 1, 0}), VFW_E_ALREADY_COMMITTED);
    ComPtr<IMediaSample> samples[2];
    for (ComPtr<IMediaSample>& sample : samples) ASSERT_EQ(Take(sample), S_OK);
    allocator_->Decommit();
    EXPECT_EQ(Configure({1, 1, 1, 0}), VFW_E_BUFFERS_OUTSTANDING);
    // Reset returns the references that remain, here one for each of the two samples still out.
    EXPECT_EQ(allocator_.Reset(), 2u);

    BYTE* bytes[2] = {};
    for (const int index : {0, 1}) {
        samples[index]->GetPointer(&bytes[index]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes[index]) % 256, 10u);
        // Writes the 10 prefix bytes and the 250 data bytes, 260 in all, through memory whose
        // allocator the test has already let go.
        std::fill_n(bytes[index] - 10, 260, 1);
    }
    EXPECT_GE(std::abs(bytes[0] - bytes[1]), 260);
}

TEST_F(AllocatorTest, AWaitEndsWithAWipedBufferOrWithTheDecommit) {
    Configure({1, 100, 1, 0});
    allocator_->Commit();
    ComPtr<IMediaSample> first, second;
    ASSERT_EQ(Take(first), S_OK);
    EXPECT_EQ(Take(second, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    REFERENCE_TIME startHns = 5, endHns = 0;
    MediaType type(MEDIATYPE_Video);
    first->SetTime(&startHns, nullptr);
    first->SetPreroll(TRUE);
    first->SetMediaType(&type);
    EXPECT_EQ(first->GetTime(&startHns, &endHns), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(first->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);

    // The release may come before or after the thread starts to wait; both orders must end in
    // S_OK.
    std::future<HRESULT> wait = std::async(std::launch::async, [&] { return Take(second); });
    first.Reset();
    ASSERT_EQ(wait.get(), S_OK);
    AM_MEDIA_TYPE* newType = nullptr;
    EXPECT_EQ(second->GetTime(&startHns, &endHns), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(second->IsPreroll(), S_FALSE);
    EXPECT_EQ(second->GetMediaType(&newType), S_FALSE);

    // Here too either order gives the same result: a request after the decommit is refused, and
    // one already waiting is woken.
    wait = std::async(std::launch::async, [&] { return Take(first); });
    allocator_->Decommit();
    EXPECT_EQ(wait.get(), VFW_E_NOT_COMMITTED);
    // The last sample has to come back first, or the new properties would be refused as above.
    second.Reset();
    EXPECT_EQ(Configure({2, 200, 1, 0}), S_OK);
}

}  // namespace
}  // namespace Pelora::Testing
