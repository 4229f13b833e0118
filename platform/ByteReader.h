/*
 * Reads integers and byte runs from the front of a borrowed span. The public reads go through
 * Take, which checks the length and moves the reader on, so a caller can chain them and stop at
 * the first false.
 */
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace Pelora {

// Walks untrusted bytes, which it borrows. A read that does not fit answers false and changes
// neither the reader nor its output.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : rest_(bytes) {}

    size_t Remaining() const { return rest_.size(); }
    std::span<const uint8_t> Rest() const { return rest_; }

    [[nodiscard]] bool Take(uint64_t count, std::span<const uint8_t>& bytes) {
        // The comparison is made in 64 bits, before the count is narrowed to a span size, so a
        // huge declared count fails here.
        if (count > rest_.size()) return false;
        bytes = rest_.first(count);
        rest_ = rest_.subspan(count);
        return true;
    }

    [[nodiscard]] bool Skip(uint64_t count) {
        std::span<const uint8_t> skipped;
        return Take(count, skipped);
    }

    template <std::integral Integer>
    [[nodiscard]] bool ReadBigEndian(Integer& value) {
        std::span<const uint8_t> bytes;
        if (!Take(sizeof(Integer), bytes)) return false;
        value = Combine<Integer>(bytes.begin(), bytes.end());
        return true;
    }

    template <std::integral Integer>
    [[nodiscard]] bool ReadLittleEndian(Integer& value) {
        std::span<const uint8_t> bytes;
        if (!Take(sizeof(Integer), bytes)) return false;
        // Reverse iterators put the last byte first, so 01 02 gives 0x0201, where the big-endian
        // read gives 0x0102.
        value = Combine<Integer>(bytes.rbegin(), bytes.rend());
        return true;
    }

private:
    template <class Integer, class Iterator>
    static Integer Combine(Iterator mostSignificant, Iterator end) {
        uint64_t value = 0;
        for (; mostSignificant != end; ++mostSignificant) value = value << 8 | *mostSignificant;
        // The cast keeps the bit pattern: FF FE read as int16_t gives -2.
        return static_cast<Integer>(value);
    }

    std::span<const uint8_t> rest_;
};

}  // namespace Pelora
