#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace Quen {

// A byte ring of two regions, in which every write is contiguous: the main region [read, write)
// and, once wrapped, a second one [0, wrap). Nothing allocates after construction, and no page is
// touched before it is used.
class AudioRingBuffer {
public:
    explicit AudioRingBuffer(size_t capacity);

    // Takes all of the data or none, and answers how many bytes it took.
    size_t Write(std::span<const uint8_t> data);
    // The oldest bytes, valid until the next Peek, Consume or Reset. Null when there are fewer.
    const uint8_t* Peek(size_t length);
    // False, with nothing changed, when there are fewer bytes.
    bool Consume(size_t length);
    void Reset();
    size_t FillLevel() const;

private:
    size_t MainSize() const { return write_ - read_; }

    const size_t capacity_;
    const std::unique_ptr<uint8_t[]> buffer_;
    const std::unique_ptr<uint8_t[]> joined_;  // for a Peek across both regions

    mutable std::mutex mutex_;
    size_t read_ = 0;
    size_t write_ = 0;
    size_t wrap_ = 0;
    bool isWrapped_ = false;
};

}  // namespace Quen
