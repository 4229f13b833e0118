/*
 * Writes a frame for each Hap variant in each of four packings, as seeds for a fuzzer, into the
 * directory named by the first argument. The number runs on across the variants, so no frame
 * overwrites another.
 */
#include "tests/hap/HapWriter.h"

#include <algorithm>

int main(int, char** arguments) {
    using namespace Pelora::Testing;
    const HapPacking packings[] = {{.isCompressed = false},
                                   {},
                                   {.isCompressed = false, .chunkCount = 2, .header = HapHeader::Long},
                                   {.chunkCount = 3, .hasOffsetTable = true}};
    int number = 0;
    for (const HapVariant& variant : kHapVariants) {
        // The fuzzer decodes at 14 by 10 too. Neither is a multiple of 4, so the last blocks reach
        // past the picture.
        Bytes blocks = MakeHapBlocks(variant.format, 14, 10, 1);
        std::fill_n(blocks.begin(), blocks.size() / 2, 0);  // something for Snappy to find
        for (const HapPacking& packing : packings) {
            WriteBytes(std::string(arguments[1]) + "/frame-" + std::to_string(++number),
                       WriteHapFrame(variant.format, blocks, packing));
        }
    }
    return 0;
}
