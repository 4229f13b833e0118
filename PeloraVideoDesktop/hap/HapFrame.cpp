/*
 * Parses Hap frames and decompresses their textures into a buffer of the caller. FindSection picks
 * one texture section out of a frame, and DecodeTexture copies its payload, runs Snappy over it
 * once, or splits it into chunks. For chunks, the tables are checked first, then each chunk gets
 * its input and output range on the calling thread, and only then does the worker pool run
 * DecodeChunk on them. The output ranges do not overlap, so the jobs need no lock, and their
 * results are read once the dispatch has returned.
 */
#include "PeloraVideoDesktop/hap/HapFrame.h"

#include "PeloraVideoDesktop/hap/HapWorkerPool.h"
#include "platform/ByteReader.h"

#include <snappy-c.h>

#include <algorithm>
#include <memory>
#include <new>

namespace Quen::HapFrame {
namespace {

using Pelora::ByteReader;

constexpr uint8_t kDecodeInstructionsSection = 0x01;
constexpr uint8_t kCompressorTableSection = 0x02;
constexpr uint8_t kSizeTableSection = 0x03;
constexpr uint8_t kOffsetTableSection = 0x04;
// The payload of such a section is a run of complete sections, one for each texture.
constexpr uint8_t kMultipleImagesSection = 0x0D;

// The high four bits of a texture section's type, and the bytes of the compressor table.
constexpr uint8_t kStored = 0xA;
constexpr uint8_t kSnappy = 0xB;
// Valid for a whole texture only: DecodeChunk refuses it, so chunks cannot nest.
constexpr uint8_t kChunked = 0xC;

// The low four bits: BC4, BC1, BC7, BC3 and YCoCg in BC3.
constexpr uint8_t kTextureFormats[] = {0x1, 0xB, 0xC, 0xE, 0xF};

// A header holds a 24-bit length and the type. A length of 0 is followed by the real one in 32 bits.
bool ReadSection(ByteReader& reader, Section& section) {
    // The bytes 10 00 00 BB read as 0xBB000010, which is a length of 16 and the type 0xBB: Snappy
    // in the high four bits, BC1 in the low four.
    uint32_t header = 0;
    if (!reader.ReadLittleEndian(header)) return false;
    uint32_t length = header & 0xFFFFFF;
    if (length == 0 && !reader.ReadLittleEndian(length)) return false;
    section.type = static_cast<uint8_t>(header >> 24);
    return reader.Take(length, section.payload);
}

// Reads just the length that the stream states at its front. The data behind it may still prove
// corrupt when it is decompressed.
bool ReadSnappyLength(std::span<const uint8_t> compressed, size_t& length) {
    return snappy_uncompressed_length(reinterpret_cast<const char*>(compressed.data()), compressed.size(),
                                      &length) == SNAPPY_OK;
}

// The length goes in as the capacity of the output and comes back as the bytes written. That
// result is dropped, because the callers have already taken the stated length from the stream.
snappy_status UncompressSnappy(std::span<const uint8_t> compressed, std::span<uint8_t> output) {
    size_t length = output.size();
    return snappy_uncompress(reinterpret_cast<const char*>(compressed.data()), compressed.size(),
                             reinterpret_cast<char*>(output.data()), &length);
}

HapResult CopyTexture(std::span<const uint8_t> payload, std::span<uint8_t> output, size_t& bytesUsed) {
    if (payload.size() > output.size()) return HapResult::BufferTooSmall;
    std::ranges::copy(payload, output.begin());
    bytesUsed = payload.size();
    return HapResult::NoError;
}

HapResult UncompressTexture(std::span<const uint8_t> payload, std::span<uint8_t> output, size_t& bytesUsed) {
    if (!ReadSnappyLength(payload, bytesUsed)) return HapResult::InternalError;
    // The stated length is already in bytesUsed here, so after BufferTooSmall it tells how much
    // room the texture needs.
    if (bytesUsed > output.size()) return HapResult::BufferTooSmall;
    return UncompressSnappy(payload, output) == SNAPPY_OK ? HapResult::NoError : HapResult::InternalError;
}

// Gives each chunk its bytes of the frame and its own range of the output.
HapResult LayOutChunks(const DecodeInstructions& instructions, std::span<HapChunkInfo> chunks,
                       std::span<uint8_t> output, size_t& bytesUsed) {
    ByteReader sizes(instructions.sizes);
    ByteReader offsets(instructions.offsets.value_or(std::span<const uint8_t>()));
    ByteReader data(instructions.frameData);
    for (size_t index = 0; index < chunks.size(); ++index) {
        HapChunkInfo& chunk = chunks[index];
        // Without an offset table this read fails for every chunk, and data simply runs on: with
        // sizes 100 and 50 the second chunk starts at byte 100. An offset counts from the start of
        // the frame data, not from the previous chunk, hence the fresh reader.
        if (uint32_t offset = 0; offsets.ReadLittleEndian(offset)) {
            data = ByteReader(instructions.frameData);
            if (!data.Skip(offset)) return HapResult::BadFrame;
        }
        uint32_t size = 0;
        if (!sizes.ReadLittleEndian(size) || !data.Take(size, chunk.compressed)) return HapResult::BadFrame;
        chunk.compressor = instructions.compressors[index];
        // A stored chunk fills as many bytes as it takes in the frame. An unknown compressor also
        // passes with that size and is refused later by DecodeChunk.
        size_t length = size;
        if (chunk.compressor == kSnappy && !ReadSnappyLength(chunk.compressed, length))
            return HapResult::BadFrame;
        // A subspan beyond the output would be undefined, so a chunk that does not fit gets none,
        // while the sum goes on. With 100 bytes of output and two chunks of 60, bytesUsed ends at
        // 120 and nothing is dispatched.
        if (bytesUsed + length <= output.size()) chunk.output = output.subspan(bytesUsed, length);
        bytesUsed += length;
    }
    return bytesUsed > output.size() ? HapResult::BufferTooSmall : HapResult::NoError;
}

HapResult DecodeChunks(std::span<const uint8_t> payload, std::span<uint8_t> output, size_t& bytesUsed) {
    DecodeInstructions instructions;
    HapResult result = ReadDecodeInstructions(payload, instructions);
    // Tables without entries describe no chunks, which counts as success with no bytes used.
    if (result != HapResult::NoError || instructions.chunkCount == 0) return result;

    // The count comes from the frame, and an exception could not leave the noexcept DecodeTexture,
    // so a failed allocation has to come back as null.
    const std::unique_ptr<HapChunkInfo[]> storage(new (std::nothrow) HapChunkInfo[instructions.chunkCount]);
    if (!storage) return HapResult::InternalError;
    const std::span chunks(storage.get(), instructions.chunkCount);
    result = LayOutChunks(instructions, chunks, output, bytesUsed);
    if (result != HapResult::NoError) return result;

    HapDispatchChunks(DecodeChunk, chunks.data(), instructions.chunkCount);
    // One bad chunk does not stop the others. The failure with the lowest index is the one
    // reported.
    for (const HapChunkInfo& chunk : chunks) {
        if (chunk.result != HapResult::NoError) return chunk.result;
    }
    return HapResult::NoError;
}

HapResult UncompressChunk(const HapChunkInfo& chunk) {
    switch (UncompressSnappy(chunk.compressed, chunk.output)) {
    case SNAPPY_OK: return HapResult::NoError;
    case SNAPPY_INVALID_INPUT: return HapResult::BadFrame;
    default: return HapResult::InternalError;
    }
}

}  // namespace

HapResult FindSection(std::span<const uint8_t> frame, uint32_t index, Section& texture) noexcept {
    texture = {};
    ByteReader reader(frame);
    Section section;
    if (!ReadSection(reader, section)) return HapResult::BadFrame;
    if (section.type == kMultipleImagesSection) {
        ByteReader images(section.payload);
        // Sections differ in size, so the earlier ones must be read to get past them: index 1
        // reads two and keeps the second. The 64-bit counter lets the loop end even for the
        // highest 32-bit index.
        for (uint64_t passed = 0; passed <= index; ++passed) {
            if (images.Remaining() == 0) return HapResult::BadArguments;
            if (!ReadSection(images, section)) return HapResult::BadFrame;
        }
    } else if (index != 0) {
        return HapResult::BadArguments;
    }
    texture = section;
    return HapResult::NoError;
}

HapResult DecodeTexture(const Section& texture, std::span<uint8_t> output, size_t& bytesUsed) noexcept {
    bytesUsed = 0;
    if (std::ranges::count(kTextureFormats, texture.type & 0xF) == 0) return HapResult::BadFrame;
    switch (texture.type >> 4) {
    case kStored: return CopyTexture(texture.payload, output, bytesUsed);
    case kSnappy: return UncompressTexture(texture.payload, output, bytesUsed);
    case kChunked: return DecodeChunks(texture.payload, output, bytesUsed);
    default: return HapResult::BadFrame;
    }
}

HapResult ReadDecodeInstructions(std::span<const uint8_t> payload,
                                 DecodeInstructions& instructions) noexcept {
    ByteReader reader(payload);
    Section container;
    if (!ReadSection(reader, container) || container.type != kDecodeInstructionsSection)
        return HapResult::BadFrame;

    std::optional<std::span<const uint8_t>> compressors, sizes, offsets;
    size_t chunkCount = 0;
    // The tables may come in any order, and a repeated one replaces its predecessor.
    for (ByteReader tables(container.payload); tables.Remaining() > 0;) {
        Section table;
        if (!ReadSection(tables, table)) return HapResult::BadFrame;
        // Sizes and offsets take four bytes an entry, compressors one. A size table of 12 bytes
        // and a compressor table of 3 bytes both describe 3 chunks.
        size_t entryCount = table.payload.size() / sizeof(uint32_t);
        switch (table.type) {
        case kCompressorTableSection:
            compressors = table.payload;
            entryCount = table.payload.size();
            break;
        case kSizeTableSection: sizes = table.payload; break;
        case kOffsetTableSection: offsets = table.payload; break;
        default: continue;
        }
        // A count of 0 means that no table has given one yet.
        if (entryCount != 0 && chunkCount != 0 && entryCount != chunkCount) return HapResult::BadFrame;
        chunkCount = std::max(chunkCount, entryCount);
    }

    // An empty table agrees with any count above, yet cannot describe a chunk.
    const size_t wordTableSize = chunkCount * sizeof(uint32_t);
    if (!compressors || compressors->size() < chunkCount || !sizes || sizes->size() < wordTableSize ||
        (offsets && offsets->size() < wordTableSize))
        return HapResult::BadFrame;
    // Only the container has been read from the payload, so the rest is the chunk data.
    instructions = {static_cast<uint32_t>(chunkCount), *compressors, *sizes, offsets, reader.Rest()};
    return HapResult::NoError;
}

void DecodeChunk(void* chunks, uint32_t index) noexcept {
    if (!chunks) return;
    // Jobs run at the same time on different threads, so each may touch its own element only.
    // LayOutChunks has already sized the output and added up the bytes, which is why bytesUsed is
    // dropped here.
    HapChunkInfo& chunk = static_cast<HapChunkInfo*>(chunks)[index];
    size_t bytesUsed = 0;
    switch (chunk.compressor) {
    case kStored: chunk.result = CopyTexture(chunk.compressed, chunk.output, bytesUsed); break;
    case kSnappy: chunk.result = UncompressChunk(chunk); break;
    default: chunk.result = HapResult::BadFrame;
    }
}

}  // namespace Quen::HapFrame
