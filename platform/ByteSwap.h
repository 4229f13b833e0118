#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace Pelora {

// Turns big-endian PCM into little-endian in place. Bytes after the last whole sample stay as they are.
inline void SwapSampleBytes(std::span<uint8_t> bytes, size_t bytesPerSample) {
    if (bytesPerSample < 2) return;
    for (; bytes.size() >= bytesPerSample; bytes = bytes.subspan(bytesPerSample))
        std::ranges::reverse(bytes.first(bytesPerSample));
}

}  // namespace Pelora
