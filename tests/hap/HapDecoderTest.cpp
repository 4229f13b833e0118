/*
 * Tests the Hap frame parser and the decoder built on it, using frames assembled byte by byte.
 * HapFrame finds a texture's section in a frame and unpacks it, reporting a precise result;
 * HapDecoder does this for a whole frame of a given format and size and answers with success or
 * failure. The tests cover the valid packings, the size arithmetic, short frames and a table of
 * malformed ones. The small helpers build the nested sections of a chunked frame.
 */
#include "PeloraVideoDesktop/hap/HapDecoder.h"

#include "PeloraVideoDesktop/hap/HapFrame.h"
#include "tests/hap/HapWriter.h"
#include "tests/movsource/BoxWriter.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace Quen;

// The output's size is the capacity that the decoder is told, so a test sets the limit by sizing
// the vector.
bool Decode(const HapDecoder& decoder, const Bytes& frame, Bytes& output) {
    return decoder.Decode(frame.data(), frame.size(), output.data(), output.size());
}

// A chunked texture is a section that starts with a nested section of tables, followed by the
// chunks' data. The helpers below each make one table: a byte for each chunk's compressor, and a
// little-endian word for each size or offset.
Bytes WriteChunked(const std::vector<Bytes>& tables, const Bytes& data) {
    return WriteHapSection(0xCB, Join({WriteHapSection(0x01, Join(tables)), data}));
}

Bytes Compressors(const Bytes& codes) {
    return WriteHapSection(0x02, codes);
}

Bytes Sizes(const std::vector<uint32_t>& sizes) {
    return WriteHapSection(0x03, LittleWords(sizes));
}

Bytes Offsets(const std::vector<uint32_t>& offsets) {
    return WriteHapSection(0x04, LittleWords(offsets));
}

TEST(HapDecoder, DecodesEveryVariantInEveryPacking) {
    const HapPacking packings[] = {
        {.isCompressed = false},
        {.header = HapHeader::Long},
        {.chunkCount = 1},
        {.isCompressed = false, .chunkCount = 3, .header = HapHeader::Long},
        {.chunkCount = 21, .hasOffsetTable = true},
    };
    for (const auto& [format, fourCc] : kHapVariants) {
        HapDecoder decoder(HapDecoder::kWorkerCount, format, 37, 18);
        // The workers are started once for each format and serve all its packings. Tests that pass
        // 0 workers skip this call and still expect frames to be decoded.
        decoder.StartWorkers();
        const Bytes blocks = MakeHapBlocks(format, 37, 18, 1);
        for (const HapPacking& packing : packings) {
            // The packing's index comes from its address, so the loop variable must stay a
            // reference into the array.
            SCOPED_TRACE(std::string(fourCc) + " in packing " + std::to_string(&packing - packings));
            Bytes output(decoder.DecodedSize());
            // Bytes after the frame's section must be ignored.
            const Bytes trailingBytes = {1, 2, 3};
            EXPECT_TRUE(
                Decode(decoder, Join({WriteHapFrame(format, blocks, packing), trailingBytes}), output));
            EXPECT_EQ(output, blocks);
            // One byte less than the decoded size must make the same frame fail.
            output.pop_back();
            EXPECT_FALSE(Decode(decoder, WriteHapFrame(format, blocks, packing), output));
        }
    }
}

TEST(HapDecoder, SizesFramesAndRefusesStreamsThatDoNotFit) {
    const struct {
        HapFormat format;
        int32_t width, height;
        uint32_t size;
    } cases[] = {
        {HapFormat::Hap1, 1, 1, 8},         {HapFormat::HapM, 5, 4, 48},
        {HapFormat::Hap7, 4, 9, 48},        {HapFormat::HapY, 32768, 65532, 0x7FFE0000},
        {HapFormat::HapY, 32768, 65533, 0}, {HapFormat::HapY, 65540, 65536, 0},
        {HapFormat::Hap1, 0, 4, 0},         {HapFormat::HapM, INT32_MAX, INT32_MAX, 0},
        {HapFormat::Hap1, -8, -8, 0},       {HapFormat{7}, 4, 4, 0},
    };
    for (const auto& [format, width, height, size] : cases) {
        const HapDecoder decoder(0, format, width, height);
        EXPECT_EQ(decoder.DecodedSize(), size) << width << "x" << height;
        Bytes output(8);
        // The frame is well formed and fits the output, so the refusal can come from the stream's
        // format or size alone.
        if (size == 0) EXPECT_FALSE(Decode(decoder, WriteHapSection(0xAB, Bytes(8)), output));
    }
}

TEST(HapDecoder, ClearsWhatAShortFrameLeavesUnwritten) {
    const HapDecoder decoder(0, HapFormat::Hap1, 8, 4);
    // Two blocks of 8 bytes make a decoded size of 16. The frame supplies 5 bytes, the next 11
    // must become 0 instead of keeping an older picture, and the last 4 lie beyond the decoded
    // size and stay untouched.
    Bytes output(20, 0xEE);
    EXPECT_TRUE(Decode(decoder, WriteHapSection(0xAB, Bytes(5, 7)), output));
    EXPECT_EQ(output, Join({Bytes(5, 7), Bytes(11, 0), Bytes(4, 0xEE)}));
}

TEST(HapDecoder, NeedsBothTexturesOfHapM) {
    const HapDecoder decoder(0, HapFormat::HapM, 4, 4);
    const Bytes color = WriteHapSection(0xAF, Bytes(16));
    // The colour texture comes once bare and once in a container, and in neither form is there a
    // second texture to find at index 1.
    for (const Bytes& frame : {color, WriteHapSection(0x0D, color)}) {
        Bytes output(24);
        HapFrame::Section texture;
        EXPECT_EQ(HapFrame::FindSection(frame, 1, texture), HapResult::BadArguments);
        EXPECT_FALSE(Decode(decoder, frame, output));
    }
}

TEST(HapFrame, TellsWhatIsWrongWithAFrame) {
    using enum HapResult;
    const Bytes data(16, 1);
    // The first byte announces 8 bytes, which would fit the output, so decompression itself has to
    // fail: the element that follows is cut off.
    const Bytes brokenSnappy = {8, 0xFF, 0xFF, 0xFF};
    // The top bit of each byte says that the length goes on, so it never ends.
    const Bytes unendingLength(4, 0x80);
    const Bytes twoStored = Compressors({0x0A, 0x0A});
    // Each frame aims at one check. The chunk beyond the section has its missing byte in the data
    // that follows, so bounds must be those of the section and not of the frame. The offset ~3u
    // plus 8 wraps to 4 in 32 bits and would seem to lie inside. Unknown tables are skipped, and a
    // texture without chunks is valid. Broken Snappy gives InternalError for a whole texture but
    // BadFrame inside a chunk.
    const struct {
        const char* name;
        Bytes frame;
        HapResult result;
    } cases[] = {
        {"cut header", {1, 0, 0}, BadFrame},
        {"cut long header", {0, 0, 0, 0xAB, 1, 0}, BadFrame},
        {"cut payload", {2, 0, 0, 0xAB, 1}, BadFrame},
        {"image beyond its container", Join({WriteHapSection(0x0D, {2, 0, 0, 0xAB, 1}), data}), BadFrame},
        {"BC6", WriteHapSection(0xA2, data), BadFrame},
        {"unknown compressor", WriteHapSection(0xDB, data), BadFrame},
        {"stored too large", WriteHapSection(0xAB, Bytes(17)), BufferTooSmall},
        {"Snappy too large", WriteHapSection(0xBB, CompressWithSnappy(Bytes(17))), BufferTooSmall},
        {"broken Snappy", WriteHapSection(0xBB, brokenSnappy), InternalError},
        {"no Snappy length", WriteHapSection(0xBB, unendingLength), InternalError},
        {"no chunks", WriteChunked({Compressors({}), Sizes({})}, {}), NoError},
        {"unknown table", WriteChunked({twoStored, WriteHapSection(9, {1}), Sizes({8, 8})}, data), NoError},
        {"no instructions", WriteHapSection(0xCB, Sizes({8})), BadFrame},
        {"empty instructions", WriteChunked({}, data), BadFrame},
        {"no size table", WriteChunked({twoStored}, data), BadFrame},
        {"empty size table", WriteChunked({twoStored, Sizes({})}, data), BadFrame},
        {"empty compressor table", WriteChunked({Compressors({}), Sizes({8, 8})}, data), BadFrame},
        {"empty offset table", WriteChunked({twoStored, Sizes({8, 8}), Offsets({})}, data), BadFrame},
        {"tables disagree", WriteChunked({twoStored, Sizes({4, 4, 4})}, data), BadFrame},
        {"stray bytes", WriteChunked({twoStored, Sizes({8, 8}), {0, 0}}, data), BadFrame},
        {"chunk beyond the section", Join({WriteChunked({twoStored, Sizes({8, 8})}, Bytes(15)), data}),
         BadFrame},
        {"offset that wraps", WriteChunked({twoStored, Sizes({8, 8}), Offsets({0, ~3u})}, data), BadFrame},
        {"unknown chunk compressor", WriteChunked({Compressors({0x0A, 0x0C}), Sizes({8, 8})}, data),
         BadFrame},
        {"broken Snappy chunk", WriteChunked({Compressors({0x0B}), Sizes({4})}, brokenSnappy), BadFrame},
        {"chunks too large", WriteChunked({twoStored, Sizes({8, 9})}, Bytes(17)), BufferTooSmall},
    };
    for (const auto& [name, frame, expected] : cases) {
        HapFrame::Section texture;
        // The cases that are too large hold 17 bytes, one more than fits here.
        Bytes output(16);
        size_t bytesUsed = 0;
        HapResult result = HapFrame::FindSection(frame, 0, texture);
        // Unpacking runs only on a section that was found, so the first error is the one compared.
        if (result == NoError) result = HapFrame::DecodeTexture(texture, output, bytesUsed);
        EXPECT_EQ(result, expected) << name;
    }
}

}  // namespace
}  // namespace Pelora::Testing
