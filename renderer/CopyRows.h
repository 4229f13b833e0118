#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Pelora {

// Copies as many rows, and as much of each, as both sides have.
inline void CopyRows(void* destination, size_t destinationPitch, size_t destinationRows, const void* source,
                     size_t sourcePitch, size_t sourceRows) {
    const size_t rows = std::min(sourceRows, destinationRows);
    if (sourcePitch == destinationPitch) {
        std::memcpy(destination, source, rows * sourcePitch);
        return;
    }
    for (size_t row = 0; row < rows; ++row) {
        std::memcpy(static_cast<std::byte*>(destination) + row * destinationPitch,
                    static_cast<const std::byte*>(source) + row * sourcePitch,
                    std::min(sourcePitch, destinationPitch));
    }
}

}  // namespace Pelora
