#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace Pelora {

// The CPU-readable copies through which a texture is read back without stalling: each read makes a
// new copy and maps an older one.
template <class Copy>
class ReadBackRing {
public:
    // Makes the copies on first use; the ring never grows afterwards. makeCopy(Copy&) answers bool.
    template <class MakeCopy>
    bool Prepare(int32_t latency, MakeCopy&& makeCopy) {
        if (latency >= kMaxLength) return false;
        const int32_t length = std::max(latency + 1, 1);
        if (length_ != 0) return length <= length_;
        if (!std::all_of(copies_.begin(), copies_.begin() + length, makeCopy)) return false;
        length_ = length;
        readIndex_ = latency > 0 ? kFilling : 0;
        return true;
    }

    Copy& WriteEntry() { return copies_[writeIndex_]; }

    // Call it after copying into WriteEntry. Null while the ring is still filling.
    Copy* FinishWrite() {
        Copy* readable = ReadEntry();
        if (!readable) readIndex_ = writeIndex_;
        writeIndex_ = (writeIndex_ + 1) % length_;
        return readable;
    }

    // The next write would overtake the reader, who must therefore wait for the GPU.
    bool IsFull() const { return writeIndex_ == readIndex_; }

    Copy* ReadEntry() { return readIndex_ == kFilling ? nullptr : std::addressof(copies_[readIndex_]); }
    void FinishRead() { readIndex_ = (readIndex_ + 1) % length_; }

private:
    static constexpr int32_t kMaxLength = 4;
    static constexpr int32_t kFilling = -1;

    std::array<Copy, kMaxLength> copies_;
    int32_t length_ = 0;
    int32_t writeIndex_ = 0;
    int32_t readIndex_ = kFilling;
};

}  // namespace Pelora
