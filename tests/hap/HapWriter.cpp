/*
 * Builds Hap frames from texture blocks, and random blocks to put into them. A frame is made of
 * nested sections, each a header with type and length before its payload: WriteHapFrame picks one
 * texture or two, WriteTexture packs each whole or in chunks, and WriteHapSection wraps every
 * level. The same block order is used on both sides, so blocks from MakeHapBlocks can be written
 * and compared with decoded output byte for byte.
 */
#include "tests/hap/HapWriter.h"

#include "tests/movsource/BoxWriter.h"

#include <snappy-c.h>

#include <random>

namespace Pelora::Testing {
namespace {

using Quen::HapFormat;

// Gives the low half of the section type; WriteTexture adds the high half. The default is for
// HapY. HapM does not get here, because WriteHapFrame splits it into HapY and HapA first.
uint8_t FindTextureFormat(HapFormat format) {
    switch (format) {
    case HapFormat::Hap1: return 0xB;
    case HapFormat::Hap5: return 0xE;
    case HapFormat::HapA: return 0x1;
    case HapFormat::Hap7: return 0xC;
    default: return 0xF;
    }
}

Bytes Pack(std::span<const uint8_t> bytes, const HapPacking& packing) {
    return packing.isCompressed ? CompressWithSnappy(bytes) : Bytes(bytes.begin(), bytes.end());
}

Bytes WriteChunks(std::span<const uint8_t> blocks, const HapPacking& packing) {
    const size_t count = packing.chunkCount;
    std::vector<uint32_t> sizes(count), offsets(count);
    Bytes data;
    for (size_t position = 0; position < count; ++position) {
        const size_t index = packing.hasOffsetTable ? count - 1 - position : position;
        // Multiplying before dividing spreads the remainder and leaves no gap: 32 bytes in 3
        // chunks are cut at 0, 10, 21 and 32.
        const size_t start = blocks.size() * index / count;
        const Bytes chunk = Pack(blocks.subspan(start, blocks.size() * (index + 1) / count - start), packing);
        sizes[index] = static_cast<uint32_t>(chunk.size());
        // Offsets count from the start of the chunk data, not of the section. With three chunks
        // written last first, chunk 2 has offset 0 and chunk 0 the largest.
        offsets[index] = static_cast<uint32_t>(data.size());
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    const Bytes tables = Join(
        {WriteHapSection(0x02, Bytes(count, packing.isCompressed ? 0x0B : 0x0A), packing.header),
         WriteHapSection(0x03, LittleWords(sizes), packing.header),
         packing.hasOffsetTable ? WriteHapSection(0x04, LittleWords(offsets), packing.header) : Bytes()});
    // The inner section covers the tables alone; the chunk data follows it inside the texture's
    // section.
    return Join({WriteHapSection(0x01, tables, packing.header), data});
}

Bytes WriteTexture(HapFormat format, std::span<const uint8_t> blocks, const HapPacking& packing) {
    const uint8_t low = FindTextureFormat(format);
    // With chunks the type does not tell whether they are compressed, since the table has a byte
    // for each. Hap5 gives 0xCE here, and without chunks 0xBE compressed or 0xAE plain.
    if (packing.chunkCount > 0)
        return WriteHapSection(0xC0 | low, WriteChunks(blocks, packing), packing.header);
    return WriteHapSection((packing.isCompressed ? 0xB0 : 0xA0) | low, Pack(blocks, packing), packing.header);
}

// The two 5:6:5 end points of a colour block, the greater first: no texel is then transparent.
void OrderEndPoints(uint8_t* block) {
    // Bytes 0 and 1 are the first end point, low byte first. With its top bit set it is at least
    // 0x8000, and the second, with its top bit cleared, is at most 0x7FFF.
    block[1] |= 0x80;
    block[3] &= 0x7F;
}

void AppendBlocks(HapFormat format, int count, std::mt19937& random, Bytes& blocks) {
    for (int index = 0; index < count; ++index) {
        Bytes block(Quen::CountHapBlockBytes(format));
        for (uint8_t& byte : block) byte = static_cast<uint8_t>(random());
        if (format == HapFormat::Hap1) OrderEndPoints(&block[0]);
        // In these formats eight bytes of alpha, or of luma, precede the colour half.
        if (format == HapFormat::Hap5 || format == HapFormat::HapY) OrderEndPoints(&block[8]);
        if (format == HapFormat::HapY) {
            // The shift is by 0, 1 or 2, so this is 0, 1 or 3. It goes into the low five bits of
            // both end points, so blending between them cannot change it. The order of the end
            // points holds, as it rests on bytes 9 and 11.
            const uint8_t scaleLessOne = (1 << random() % 3) - 1;
            for (const int lowByte : {8, 10}) block[lowByte] = (block[lowByte] & 0xE0) | scaleLessOne;
        }
        // The lowest set bit of a BC7 block gives its mode, so bits 0 to 5 must be clear and bit 6
        // set. Bit 7 already belongs to the content and stays random.
        if (format == HapFormat::Hap7) block[0] = (block[0] & 0x80) | 0x40;  // mode 6
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
}

}  // namespace

Bytes LittleWords(const std::vector<uint32_t>& words) {
    // Copies the words as they lie in memory, which is the right byte order only on a
    // little-endian machine.
    const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
    return {bytes, bytes + words.size() * sizeof(uint32_t)};
}

Bytes WriteHapSection(uint8_t type, const Bytes& payload, HapHeader header) {
    const auto length = static_cast<uint32_t>(payload.size());
    const uint32_t typeBits = uint32_t{type} << 24;
    // The short header has three bytes of length and then the type: five bytes of type 0x02 begin
    // with 05 00 00 02. A zero there announces that the length follows in a second word, so an
    // empty payload cannot use it, and a length over 0xFFFFFF would run into the type.
    const bool isLong = header == HapHeader::Long || length == 0 || length > 0xFFFFFF;
    return Join({isLong ? LittleWords({typeBits, length}) : LittleWords({typeBits | length}), payload});
}

Bytes CompressWithSnappy(std::span<const uint8_t> bytes) {
    // Passed as the room available and returned as the size written, hence the resize afterwards.
    size_t length = snappy_max_compressed_length(bytes.size());
    Bytes compressed(length);
    snappy_compress(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                    reinterpret_cast<char*>(compressed.data()), &length);
    compressed.resize(length);
    return compressed;
}

Bytes WriteHapFrame(HapFormat format, const Bytes& blocks, const HapPacking& packing) {
    if (format != HapFormat::HapM) return WriteTexture(format, blocks, packing);
    const std::span all(blocks);
    // A HapM block has 16 bytes of colour and 8 of alpha, with all the colour blocks first. An 8
    // by 8 picture has 96 bytes: 64 of colour, then 32 of alpha.
    const size_t colorSize = blocks.size() / 3 * 2;
    return WriteHapSection(0x0D,
                           Join({WriteTexture(HapFormat::HapY, all.first(colorSize), packing),
                                 WriteTexture(HapFormat::HapA, all.subspan(colorSize), packing)}),
                           packing.header);
}

Bytes MakeHapBlocks(HapFormat format, int width, int height, uint32_t seed) {
    // Partial blocks at the edges count as whole ones: 21 by 6 pixels need 6 times 2 blocks.
    const int count = (width + 3) / 4 * ((height + 3) / 4);
    std::mt19937 random(seed);
    Bytes blocks;
    AppendBlocks(format == HapFormat::HapM ? HapFormat::HapY : format, count, random, blocks);
    if (format == HapFormat::HapM) AppendBlocks(HapFormat::HapA, count, random, blocks);
    return blocks;
}

}  // namespace Pelora::Testing
