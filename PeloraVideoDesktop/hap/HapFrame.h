#pragma once

// The Hap frame format. A frame is one texture section, or a section that holds several. A texture is
// stored, one Snappy stream, or a table of chunks that are each one or the other.

#include <cstdint>
#include <optional>
#include <span>

namespace Quen {

enum class HapResult : uint32_t { NoError, BadArguments, BufferTooSmall, BadFrame, InternalError };

struct HapChunkInfo {
    HapResult result = HapResult::NoError;
    uint32_t compressor = 0;
    std::span<const uint8_t> compressed;
    std::span<uint8_t> output;
};

// Every span points into the caller's frame.
namespace HapFrame {

struct Section {
    uint8_t type = 0;
    std::span<const uint8_t> payload;
};

// Each table has an entry for every chunk.
struct DecodeInstructions {
    uint32_t chunkCount = 0;
    std::span<const uint8_t> compressors;
    std::span<const uint8_t> sizes;
    std::optional<std::span<const uint8_t>> offsets;
    std::span<const uint8_t> frameData;
};

// BadArguments when the frame has no texture of that index.
HapResult FindSection(std::span<const uint8_t> frame, uint32_t index, Section& texture) noexcept;

// After a failure the output may be partly written.
HapResult DecodeTexture(const Section& texture, std::span<uint8_t> output, size_t& bytesUsed) noexcept;

HapResult ReadDecodeInstructions(std::span<const uint8_t> payload, DecodeInstructions& instructions) noexcept;

// A job of the worker pool: decodes one element of an array of HapChunkInfo and sets its result.
void DecodeChunk(void* chunks, uint32_t index) noexcept;

}  // namespace HapFrame
}  // namespace Quen
