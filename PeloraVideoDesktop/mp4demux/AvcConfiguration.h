#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Quen::Mp4 {

// What an "avcC" record says. A record that ends early leaves the remaining members zero or empty.
struct AvcConfiguration {
    explicit AvcConfiguration(std::span<const uint8_t> record);

    uint8_t profile = 0;
    uint8_t level = 0;
    uint32_t nalLengthSize = 0;
    // The sequence parameter sets and then the picture parameter sets, borrowed from the record.
    std::vector<std::span<const uint8_t>> parameterSets;
};

}  // namespace Quen::Mp4
