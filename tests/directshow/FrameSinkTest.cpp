/*
 * Pushes scripted samples through a connected frame sink and reads the results back from its frame
 * pool. The tests cover which media types connect and with what layout, which frame gives way when
 * the slots are full, how time stamps follow seeks, and how the layout changes in mid-stream.
 * Start builds a new sink and connection, after which Push stores a frame and Take or Drain
 * fetches it by sequence number.
 */
#include "PeloraVideoDesktop/players/directshow/FrameSink.h"

#include "platform/MediaSubtype.h"
#include "tests/directshow/FilterTest.h"
#include "tests/hap/HapWriter.h"

namespace Pelora::Testing {
namespace {

using namespace Quen::DirectShow;
using enum FrameSinkFormat;

constexpr FrameSink::Options kBasic = {};
constexpr FrameSink::Options kExtended = {.hasExtendedFormats = true};
constexpr FrameSink::Options kAlpha = {.hasAlphaHint = true};

MediaType Video(const GUID& subtype, int width = 8, int height = 4, int bitCount = 32) {
    return MakeVideoType(subtype, width, height, bitCount);
}

MediaType Video(const char (&fourCc)[5], int width = 8, int height = 4, int bitCount = 32) {
    return Video(MakeMediaSubtype(FourCc(fourCc)), width, height, bitCount);
}

// Uncompressed pictures with their buffer.
FrameLayout Rgb(FrameSinkFormat format, int width, int height, bool isBottomUp) {
    // Four bytes a pixel without padding, so 8 pixels make a row of 32 bytes.
    return {format, width, height, isBottomUp, width * 4, height};
}

FrameLayout Planes(FrameSinkFormat format, int width, int height, int rowPitch, int rowCount) {
    return {.format = format,
            .width = width,
            .height = height,
            .rowPitch = rowPitch,
            .rowCount = rowCount,
            .colour = {.matrix = Pelora::YuvMatrix::Bt601}};
}

MediaType WithImageSize(MediaType type, DWORD byteCount) {
    // Valid only for types whose format block starts with a VIDEOINFOHEADER, as those made by
    // Video do here.
    reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biSizeImage = byteCount;
    return type;
}

MediaType CutShort(MediaType type) {
    // Lowers the stated size by one and leaves the block itself alone, so the header seems to lack
    // its last byte.
    --type.cbFormat;
    return type;
}

class FrameSinkTest : public FilterTest {
protected:
    // Without a clock, so that every sample is stored as it is pushed.
    bool Start(std::vector<MediaType> offers, FrameSink::Options options = kExtended) {
        sink_ = MakeCom<FrameSink>(options);
        // False when the connection is refused or the sink does not run, which is how the format
        // table below tells a refusal.
        return SUCCEEDED(Connect(sink_.Get(), std::move(offers))) && SUCCEEDED(sink_->Run(0));
    }

    // The first byte of each queued frame, oldest first: each is taken while all newer ones stay in reserve.
    Bytes Drain() {
        Bytes marks;
        uint64_t last = 0;
        // Counts down from kSlotCount - 1 to 0. With frames 5, 6 and 7 queued, a reserve of 2
        // yields 5, then 1 yields 6 and 0 yields 7; larger reserves yield nothing.
        for (size_t reserve = FrameSinkPool::kSlotCount; reserve-- > 0;) {
            if (const auto frame = Take(last, reserve)) {
                marks.push_back(frame->Data()[0]);
                // The next Take then looks past this frame.
                last = frame->sequence;
            }
        }
        return marks;
    }

    FrameSinkPool::TakenFrame Take(uint64_t lastSequence, size_t reserveCount = 0) {
        int droppedCount = 0;
        return sink_->Pool()->TakeNewest(lastSequence, reserveCount, 0, droppedCount);
    }

    int64_t PushAndReadTime(std::optional<int64_t> startHns) {
        source_->Push({.startHns = startHns});
        const auto frame = Take(0);
        // -1 stands for no frame, a value that none of the expected times has.
        return frame ? frame->timeHns : -1;
    }

    ComPtr<FrameSink> sink_;
};

TEST_F(FrameSinkTest, NegotiatesFormats) {
    // ARGB32 keeps its alpha when it is the first offer or when the alpha hint is set. Listed
    // after YUY2 without the hint, it is expected as plain Rgb32.
    const MediaType argb = Video(MEDIASUBTYPE_ARGB32);
    // A case without a layout is one that must be refused. Where an image size is given, the row
    // pitch follows from it if it divides evenly: 48 bytes over 4 NV12 rows, with half as much
    // again for chroma, is 48 / 6 = 8 bytes a row. 50 / 6 is not whole, so the pitch stays at the
    // width, 6.
    const struct {
        const char* name;
        FrameSink::Options options;
        std::vector<MediaType> offers;
        std::optional<FrameLayout> layout;
        uint64_t frameBytes;
    } cases[] = {
        {"RGB32", kBasic, {Video(MEDIASUBTYPE_RGB32)}, Rgb(Rgb32, 8, 4, true), 128},
        {"top-down", kBasic, {Video(MEDIASUBTYPE_RGB32, 8, -4)}, Rgb(Rgb32, 8, 4, false), 128},
        {"alpha hint", kAlpha, {Video(MEDIASUBTYPE_RGB32)}, Rgb(Argb32, 8, 4, true), 128},
        {"ARGB32", kBasic, {argb}, Rgb(Argb32, 8, 4, true), 128},
        {"ARGB32 after YUY2", kBasic, {Video("YUY2"), argb}, Rgb(Rgb32, 8, 4, true), 128},
        {"the same with the hint", kAlpha, {Video("YUY2"), argb}, Rgb(Argb32, 8, 4, true), 128},
        {"plain bitmap", kBasic, {Video(MakeMediaSubtype(0))}, Rgb(Argb32, 8, 4, true), 128},
        {"understated depth", kBasic, {Video(MEDIASUBTYPE_RGB32, 8, 4, 1)}, Rgb(Rgb32, 8, 4, true), 128},
        {"Hap1", kBasic, {Video("HAP1", 5, 5)}, {{Hap1, 5, 5}}, 32},
        {"Hap5", kBasic, {Video("hap5")}, {{Hap5, 8, 4}}, 32},
        {"HapM", kExtended, {Video("HapM")}, {{HapM, 8, 4}}, 48},
        {"NV12", kExtended, {Video("NV12", 8, 4, 12)}, Planes(Nv12, 8, 4, 8, 4), 48},
        {"rows padded in the image size",
         kExtended,
         {WithImageSize(Video("NV12", 6, 4, 12), 48)},
         Planes(Nv12, 6, 4, 8, 4),
         48},
        {"an image size that is no whole rows",
         kExtended,
         {WithImageSize(Video("NV12", 6, 4, 12), 50)},
         Planes(Nv12, 6, 4, 6, 4),
         36},
        {"odd sizes", kExtended, {Video("NV12", 5, 3, 12)}, Planes(Nv12, 5, 3, 6, 4), 36},
        {"P010 with understated depth", kExtended, {Video("P010", 8, 4, 10)}, Planes(P010, 8, 4, 16, 4), 96},
        {"extended formats off",
         kBasic,
         {Video("HapY"), Video("HapM"), Video("HapA"), Video("Hap7"), Video("NV12"), Video("P010")}},
        {"other formats", kExtended, {Video(MakeMediaSubtype(0), 8, 4, 24), Video(MEDIASUBTYPE_RGB24)}},
        {"bad format blocks", kExtended, {CutShort(argb), MediaType(MEDIATYPE_Video, MEDIASUBTYPE_ARGB32)}},
        {"bad sizes",
         kExtended,
         {Video("NV12", 0, 4), Video("NV12", -8, 4), Video("NV12", 8, 0), Video("NV12", 8, INT32_MIN),
          Video(MEDIASUBTYPE_RGB32, 32768, 32768), Video("P010", INT32_MAX, INT32_MAX)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Start(c.offers, c.options), c.layout.has_value());
        if (!c.layout) continue;
        EXPECT_EQ(sink_->Pool()->Layout(), *c.layout);
        // Hap sizes count blocks of 4x4 pixels: 5x5 takes 2x2 blocks of 8 bytes, 32 in all, and
        // HapM at 8x4 takes 2 blocks of 16 + 8 bytes, 48. NV12 at 5x3 rounds up to 6x4, which
        // gives 6 * 4 * 3 / 2 = 36.
        EXPECT_EQ(sink_->Pool()->Layout().GetFrameBytes(), c.frameBytes);
    }
}

TEST_F(FrameSinkTest, OverwritesTheOldestFrameThatIsNotHeld) {
    ASSERT_TRUE(Start({Video(MEDIASUBTYPE_RGB32)}));
    source_->Push({.data = {1}});
    source_->Push({.data = {}});
    // With one frame kept in reserve nothing is left to take, so the empty sample was not stored.
    EXPECT_FALSE(Take(0, 1));

    auto held = Take(0);
    // Samples of 1000 bytes are longer than the 128-byte frame, and the one-byte samples shorter;
    // both kinds are stored.
    for (uint8_t mark = 2; mark <= 9; ++mark) source_->Push({.data = Bytes(1000, mark)});
    EXPECT_EQ(held->Data()[0], 1);
    held.reset();
    source_->Push({.data = {10}});
    // While frame 1 was held, the other five slots went round and ended with 5 to 9. Frame 10 then
    // takes the slot that was released.
    EXPECT_EQ(Drain(), (Bytes{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Drain(), Bytes{});
}

TEST_F(FrameSinkTest, StampsFramesInMediaTime) {
    ASSERT_TRUE(Start({Video(MEDIASUBTYPE_RGB32)}));
    sink_->BeginSeek(5000);
    // The new base of 5000 waits for the flush, since samples that arrive before it still belong
    // to the old position.
    EXPECT_EQ(PushAndReadTime(30), 30);
    source_->Output().DeliverBeginFlush();
    source_->Output().DeliverEndFlush();
    EXPECT_EQ(PushAndReadTime(40), 5040);
    sink_->EndSeek(true);

    sink_->BeginSeek(9000);
    sink_->EndSeek(false);
    // The failed seek leaves the base at 5000. A negative start counts as 0, so the result is 5000
    // and not 4990.
    EXPECT_EQ(PushAndReadTime(-10), 5000);
    EXPECT_EQ(PushAndReadTime(std::nullopt), 5000);
}

TEST_F(FrameSinkTest, FreesASlotWhoseDecodeFailed) {
    ASSERT_TRUE(Start({Video("Hap1")}));
    for (uint8_t mark = 1; mark <= 6; ++mark) {
        source_->Push({.data = WriteHapFrame(Quen::HapFormat::Hap1, Bytes(16, mark))});
    }
    // The damaged frame reports S_OK, so the source can go on. It still costs frame 1, whose slot
    // was taken for the decode.
    EXPECT_EQ(source_->Push({.data = Bytes(20, 0xFF)}), S_OK);
    EXPECT_EQ(Drain(), (Bytes{2, 3, 4, 5, 6}));
}

TEST_F(FrameSinkTest, FollowsASizeChangeWhileConnected) {
    const MediaType small = Video("NV12", 8, 4, 12), large = Video("P010", 256, 128, 24);
    ASSERT_TRUE(Start({small}));
    IPin* input = sink_->GetPin(0);
    const auto oldPool = sink_->Pool();
    source_->Push({.data = Bytes(48, 1)});
    source_->Push({.data = Bytes(48, 2), .newType = small});
    // A reserve of one picks the older of the two frames, the one filled with 1.
    const auto held = Take(0, 1);
    ASSERT_TRUE(held);

    const MediaType shortBlock = CutShort(large);
    EXPECT_EQ(input->ReceiveConnection(&source_->Output(), &shortBlock), E_ABORT);
    EXPECT_EQ(input->QueryAccept(&large), S_OK);
    ASSERT_EQ(input->ReceiveConnection(&source_->Output(), &large), S_OK);
    // Accepting the connection changes nothing yet; the pool is replaced once a sample arrives
    // that carries the new type.
    EXPECT_EQ(sink_->Pool(), oldPool);

    // More than the first buffers could hold.
    const Bytes picture(256 * 128 * 3, 3);
    ASSERT_EQ(source_->Push({.data = picture, .newType = large}), S_OK);
    EXPECT_EQ(sink_->Pool()->Layout(), Planes(P010, 256, 128, 512, 128));
    const auto frame = Take(held->sequence);
    ASSERT_TRUE(frame);
    EXPECT_EQ(Bytes(frame->Data(), frame->Data() + picture.size()), picture);
    // Byte 47 is the last of the old 48-byte frame, which must stay readable although the sink has
    // moved to another layout.
    EXPECT_EQ(held->Data()[47], 1);

    // Rows padded to 16 bytes, which only the image size tells.
    const MediaType padded = WithImageSize(Video("NV12", 10, 4, 12), 96);
    // 96 bytes over 4 rows and their chroma is 96 / 6 = 16 bytes a row, where the width alone
    // would give 10.
    ASSERT_EQ(input->ReceiveConnection(&source_->Output(), &padded), S_OK);
    ASSERT_EQ(source_->Push({.data = Bytes(96, 4), .newType = padded}), S_OK);
    EXPECT_EQ(sink_->Pool()->Layout(), Planes(Nv12, 10, 4, 16, 4));

    EXPECT_EQ(source_->Push({.newType = Video("YUY2")}), VFW_E_INVALIDMEDIATYPE);
}

}  // namespace
}  // namespace Pelora::Testing
