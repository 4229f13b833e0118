#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace Pelora {

// What the container parsers read from, so that they know nothing of files, pins or Windows.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual uint64_t Size() const = 0;
    // Fills the whole destination; a short read is a failure.
    [[nodiscard]] virtual bool ReadAt(uint64_t offset, std::span<uint8_t> destination) = 0;

    bool Holds(uint64_t offset, uint64_t size) const { return offset <= Size() && size <= Size() - offset; }
};

// Borrows its bytes.
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t Size() const override { return bytes_.size(); }

    bool ReadAt(uint64_t offset, std::span<uint8_t> destination) override {
        if (!Holds(offset, destination.size())) return false;
        std::ranges::copy(bytes_.subspan(offset, destination.size()), destination.begin());
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
};

}  // namespace Pelora
