/*
 * Reads a block of memory through the asynchronous reader pin of a source filter, both directly
 * and by queued requests. Open fills the block with a counting pattern, so the bytes read tell
 * their own position, and then agrees on an allocator with the pin. MakeRequest takes samples from
 * that allocator, Request queues them and WaitForNext hands them back. The tests check the end of
 * the data, refused requests and a flush with reads still queued.
 */
#include "PeloraVideoDesktop/players/directshow/CMemReader.h"
#include "platform/MediaTime.h"
#include "platform/directshow/Allocator.h"
#include "tests/directshow/FilterTest.h"

#include <numeric>

namespace Pelora::Testing {
namespace {

using namespace Quen::DirectShow;

constexpr int kLength = 100;
constexpr int kSampleSize = 32;

class MemorySourceTest : public FilterTest {
protected:
    // Only the reader's pin is kept, as by a parser that outlives the player.
    void Open(uint32_t kilobytesPerSecond = CMemStream::kUnlimitedRate, size_t length = kLength) {
        const auto bytes = std::make_shared<Bytes>(length);
        // Byte n holds n, which is unique within the default 100 bytes; longer blocks wrap round
        // after 255.
        std::iota(bytes->begin(), bytes->end(), 0);
        const auto filter = MakeCom<CAsyncReader>(std::make_shared<CMemStream>(bytes, kilobytesPerSecond),
                                                  MediaType(MEDIATYPE_Stream, MEDIASUBTYPE_Avi));
        reader_ = QueryAs<IAsyncReader>(filter->GetPin(0));
        ComPtr<IMemAllocator> preferred;
        ASSERT_EQ(CreateMemoryAllocator(preferred), S_OK);
        ALLOCATOR_PROPERTIES properties = {8, kSampleSize, 0, 0};
        ASSERT_EQ(reader_->RequestAllocator(preferred.Get(), &properties, &allocator_), S_OK);
        // The reader must settle on the allocator it was offered, because the tests draw their
        // samples from it.
        ASSERT_EQ(allocator_.Get(), preferred.Get());
        allocator_->Commit();
    }

    ComPtr<IMediaSample> MakeRequest(int64_t position, int64_t length) {
        ComPtr<IMediaSample> sample;
        allocator_->GetBuffer(&sample, nullptr, nullptr, 0);
        // IAsyncReader passes byte positions as sample times, one second for each byte: position
        // 90 with length 10 becomes 90 s to 100 s.
        REFERENCE_TIME start = position * kHnsPerSecond, stop = (position + length) * kHnsPerSecond;
        sample->SetTime(&start, &stop);
        return sample;
    }

    HRESULT WaitForNext(DWORD milliseconds) { return reader_->WaitForNext(milliseconds, &returned_, &user_); }

    ComPtr<IAsyncReader> reader_;
    ComPtr<IMemAllocator> allocator_;
    IMediaSample* returned_ = nullptr;
    DWORD_PTR user_ = 0;
};

TEST_F(MemorySourceTest, ReadsUpToTheEndAndNoFurther) {
    Open();
    // Queued and direct reads differ at the end. A read that is cut short, or starts exactly at
    // 100, gives S_FALSE directly but S_OK when queued. Starting at 101 or -4 fails only when
    // queued.
    const struct {
        int position, length, bytesRead;
        HRESULT queued, direct;
    } cases[] = {
        {10, 32, 32, S_OK, S_OK},   {90, 10, 10, S_OK, S_OK},     {90, 32, 10, S_OK, S_FALSE},
        {100, 8, 0, S_OK, S_FALSE}, {101, 8, 0, E_FAIL, S_FALSE}, {-4, 8, 0, E_FAIL, S_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Bytes expected(c.bytesRead), direct(c.length);
        std::iota(expected.begin(), expected.end(), c.position);
        EXPECT_EQ(reader_->SyncRead(c.position, c.length, direct.data()), c.direct);
        EXPECT_EQ(Bytes(direct.begin(), direct.begin() + c.bytesRead), expected);

        const ComPtr<IMediaSample> sample = MakeRequest(c.position, c.length);
        // Request accepts even a position outside the data; the error arrives with WaitForNext,
        // together with the sample it belongs to.
        ASSERT_EQ(reader_->Request(sample.Get(), 77), S_OK);
        EXPECT_EQ(WaitForNext(INFINITE), c.queued);
        ASSERT_EQ(returned_, sample.Get());
        EXPECT_EQ(user_, 77u);
        if (FAILED(c.queued)) continue;

        for (const auto& filled : {sample, MakeRequest(c.position, c.length)}) {
            // The first sample was already filled by the queued request; the second is new and is
            // filled here, so both ways face the same checks.
            if (filled.Get() != returned_) EXPECT_EQ(reader_->SyncReadAligned(filled.Get()), S_OK);
            BYTE* data = nullptr;
            REFERENCE_TIME start = 0, stop = 0;
            filled->GetPointer(&data);
            filled->GetTime(&start, &stop);
            EXPECT_EQ(Bytes(data, data + filled->GetActualDataLength()), expected);
            // The stop time is pulled back to what was read: 32 bytes asked for at 90 end at 100,
            // not at 122.
            EXPECT_EQ(stop, (c.position + c.bytesRead) * kHnsPerSecond);
        }
    }
    // 33 bytes do not fit the 32-byte buffer. The request is refused at once and not queued, so
    // the wait that follows finds nothing.
    EXPECT_EQ(reader_->Request(MakeRequest(0, kSampleSize + 1).Get(), 0), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(WaitForNext(0), VFW_E_TIMEOUT);
    EXPECT_EQ(returned_, nullptr);

    LONGLONG total = 0, available = 0;
    EXPECT_EQ(reader_->Length(&total, &available), S_OK);
    EXPECT_EQ(std::pair(total, available), std::pair(LONGLONG{kLength}, LONGLONG{kLength}));
}

TEST_F(MemorySourceTest, AFlushHandsBackEveryRequestAndRefusesNewOnes) {
    // At one byte a millisecond the reads are, as a rule, still queued when the flush comes.
    Open(1, 1'000'000);
    LONGLONG total = 0, available = 0;
    reader_->Length(&total, &available);
    // The limited rate makes the data arrive over time, so not all of it can be there yet.
    EXPECT_LT(available, total);

    std::set<IMediaSample*> outstanding;
    std::vector<ComPtr<IMediaSample>> samples;
    for (int index = 0; index < 4; ++index) {
        // Position 300 lies about 300 ms into the data at this rate.
        outstanding.insert(samples.emplace_back(MakeRequest(300, 8)).Get());
        ASSERT_EQ(reader_->Request(samples.back().Get(), 0), S_OK);
    }
    reader_->BeginFlush();
    EXPECT_EQ(reader_->Request(MakeRequest(0, 8).Get(), 0), VFW_E_WRONG_STATE);
    while (WaitForNext(INFINITE) != VFW_E_WRONG_STATE) EXPECT_EQ(outstanding.erase(returned_), 1u);
    // The loop above erased one entry for each sample handed back, so an empty set means that none
    // was lost or returned twice.
    EXPECT_TRUE(outstanding.empty());

    reader_->EndFlush();
    // A sample that the flush gave back can be queued again, and its read now runs to the end.
    EXPECT_EQ(reader_->Request(samples[0].Get(), 0), S_OK);
    EXPECT_EQ(WaitForNext(INFINITE), S_OK);
}

}  // namespace
}  // namespace Pelora::Testing
