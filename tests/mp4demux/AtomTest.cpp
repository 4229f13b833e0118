/*
 * Checks how boxes are found and buffered in a file, and how a reader that fetches ahead behaves.
 * The tests build small files from raw headers or box trees and put them behind a byte source that
 * counts its reads and can refuse those beyond a limit. The counts show how much was fetched; the
 * limit shows whether an answer came from memory.
 */
#include "PeloraVideoDesktop/mp4demux/Atom.h"

#include "PeloraVideoDesktop/mp4demux/ReadAheadReader.h"
#include "platform/FourCc.h"
#include "tests/movsource/BoxWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;

struct CountingFile final : ByteSource {
    explicit CountingFile(Bytes content) : bytes(std::move(content)) {}

    uint64_t Size() const override { return bytes.size(); }
    // Counts a refused read as well. A read fails as a whole if its end passes readableSize, while
    // Size goes on reporting the full length, as with a file that has become unreadable.
    bool ReadAt(uint64_t offset, std::span<uint8_t> destination) override {
        ++readCount;
        bytesRead += destination.size();
        return offset + destination.size() <= readableSize &&
               MemoryByteSource(bytes).ReadAt(offset, destination);
    }

    Bytes bytes;
    uint64_t readableSize = UINT64_MAX;
    int readCount = 0;
    uint64_t bytesRead = 0;
};

Bytes Header(uint32_t size, const char* type) {
    return Join({Big32({size}), Characters(type)});
}

TEST(Atom, FindsTheChildrenBehindEveryFormOfHeader) {
    // A size of 0 runs to the end of the file, 1 announces a 64-bit size, and uuid adds 16 bytes
    // of type. The number beside each header is its own length; the box is 8 bytes longer, to hold
    // the trak box.
    const struct {
        Bytes header;
        uint32_t size;
    } cases[] = {{Header(16, "moov"), 8},
                 {Header(0, "moov"), 8},
                 {Join({Header(1, "moov"), Big64({24})}), 16},
                 {Join({Header(32, "uuid"), Bytes(16, 7)}), 24},
                 {Join({Header(1, "uuid"), Big64({40}), Bytes(16, 7)}), 32}};
    for (const auto& c : cases) {
        CountingFile file(Join({Header(8, "free"), c.header, Header(8, "trak")}));
        Atom root(file);
        ASSERT_EQ(root.ChildCount(), 2u);
        EXPECT_EQ(root.Child(2), nullptr);
        Atom& box = *root.Child(1);
        EXPECT_EQ(box.HeaderSize(), c.size);
        EXPECT_EQ(box.Length(), c.size + 8);
        EXPECT_NE(box.FindChild(BoxType("trak")), nullptr);
    }
}

TEST(Atom, ABadChildEndsTheScanAndKeepsThoseBeforeIt) {
    // With the late box, 16 bytes remain for the bad one. 17 overruns them, 7 is less than a
    // header, and 16 is too short for the 24 bytes of a uuid header. The 64-bit size 0 is below
    // its header's 16 bytes, and the last one, added to the offset 17, would wrap round to 9.
    const Bytes badChildren[] = {Header(17, "over"), Header(7, "tiny"), Header(16, "uuid"),
                                 Join({Header(1, "long"), Big64({0})}),
                                 Join({Header(1, "long"), Big64({UINT64_MAX - 7})})};
    for (const Bytes& bad : badChildren) {
        CountingFile file(Join({Header(9, "same"), {1}, Header(8, "same"), bad, Header(8, "late")}));
        Atom root(file);
        EXPECT_EQ(root.ChildCount(), 2u);
        // Of two boxes with the same type the first is found: it has 9 bytes, the second 8.
        EXPECT_EQ(root.FindChild(BoxType("same"))->Length(), 9u);
    }
}

TEST(Atom, ABufferServesTheBoxesInsideItUntilItsLastUserIsGone) {
    CountingFile file(TestBox{"moov", {}, {{"mvhd", {1, 2, 3, 4}}, {"free"}}}.Write());
    Atom root(file);
    Atom& parent = *root.Child(0);
    AtomBuffer parentBuffer = parent.Buffer();
    // From here on the file refuses any read that is not empty, so whatever still succeeds is
    // served from the buffer.
    file.readableSize = 0;

    Atom& child = *parent.Child(0);
    AtomBuffer childBuffer = child.Buffer();
    // Gives up the parent's handle; the child's handle alone must now keep the shared bytes alive.
    parentBuffer = {};
    Bytes bytes(4);
    // Read counts from the start of the box, header included, whereas Field below counts from
    // behind the header. The mvhd box has 12 bytes, so four from 8 just fit and four from 9 do
    // not.
    EXPECT_TRUE(child.Read(8, bytes));
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(childBuffer.Field<uint32_t>(0), 0x01020304u);
    EXPECT_FALSE(child.Read(9, bytes)) << "leaves the box";
    EXPECT_EQ(childBuffer.Field<uint32_t>(1), 0u) << "leaves the box";

    childBuffer = {};
    EXPECT_FALSE(parent.IsBuffered());
    EXPECT_FALSE(child.Buffer()) << "the file cannot be read";
}

TEST(ReadAheadReader, AnswersAsTheFileDoes) {
    // The fixed seed repeats the same walk in each run.
    std::mt19937 random(1);
    CountingFile file(Bytes(600'000));
    std::ranges::generate(file.bytes, random);
    // With 400,000 a read that ends before the limit must succeed even if fetching ahead would
    // cross it.
    for (const uint64_t readableSize : {600'000, 400'000}) {
        file.readableSize = readableSize;
        ReadAheadReader reader(file);
        // Moves by -2000 to +5999 bytes, so reads overlap, go back at times and finally pass the
        // end of the file.
        for (int64_t offset = 0; offset < 610'000;
             offset = std::max<int64_t>(offset + random() % 8000 - 2000, 0)) {
            Bytes read(random() % 40'000), expected(read.size());
            const bool isReadable = file.ReadAt(offset, expected);
            ASSERT_EQ(reader.ReadAt(offset, read), isReadable) << offset;
            ASSERT_TRUE(!isReadable || read == expected) << offset;
        }
    }
}

TEST(ReadAheadReader, ReadsAheadOnlyWhereSamplesLieClose) {
    Bytes sample(500);
    const auto walk = [&](uint64_t step) {
        CountingFile file(Bytes(1'000'000));
        ReadAheadReader reader(file);
        for (uint64_t offset = step; offset < 1'000'000; offset += step)
            EXPECT_TRUE(reader.ReadAt(offset, sample));
        return file;
    };
    // 999 samples lie 500 bytes apart, and fewer than ten reads of the file must cover them.
    EXPECT_LT(walk(1000).readCount, 10);
    // Nine samples lie far apart, at 100,000 to 900,000; exactly their 4,500 bytes may be read.
    EXPECT_EQ(walk(100'000).bytesRead, 9 * sample.size());
}

}  // namespace
}  // namespace Pelora::Testing
