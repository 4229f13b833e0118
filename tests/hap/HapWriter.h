#pragma once

// Writes Hap frames, also of the variants and sizes that FFmpeg cannot write.

#include "PeloraVideoDesktop/hap/HapFormat.h"
#include "tests/support/Files.h"

namespace Pelora::Testing {

enum class HapHeader { Short, Long };

// An empty payload always gets the long header.
Bytes WriteHapSection(uint8_t type, const Bytes& payload, HapHeader header = HapHeader::Short);
Bytes LittleWords(const std::vector<uint32_t>& words);
Bytes CompressWithSnappy(std::span<const uint8_t> bytes);

struct HapPacking {
    bool isCompressed = true;
    int chunkCount = 0;  // 0 for a texture without chunk tables
    // The chunks are then written last first, so that the table cannot be ignored.
    bool hasOffsetTable = false;
    HapHeader header = HapHeader::Short;
};

// The blocks are laid out as the decoder delivers them.
Bytes WriteHapFrame(Quen::HapFormat format, const Bytes& blocks, const HapPacking& packing = {});

// Valid blocks of arbitrary content, different for each seed. YCoCg blocks keep to one scale each, as an
// encoder's do.
Bytes MakeHapBlocks(Quen::HapFormat format, int width, int height, uint32_t seed);

struct HapVariant {
    Quen::HapFormat format;
    const char* fourCc;
};

inline constexpr HapVariant kHapVariants[] = {
    {Quen::HapFormat::Hap1, "Hap1"}, {Quen::HapFormat::Hap5, "Hap5"}, {Quen::HapFormat::HapY, "HapY"},
    {Quen::HapFormat::HapM, "HapM"}, {Quen::HapFormat::HapA, "HapA"}, {Quen::HapFormat::Hap7, "Hap7"}};

}  // namespace Pelora::Testing
