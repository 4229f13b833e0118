#pragma once

#include "platform/ByteSource.h"

#include <memory>

namespace Quen::MediaSources {

// A page-aligned block that receives one file read at a time, and only ever grows. Failures are
// thrown as MovError or std::bad_alloc.
class AlignedReadBuffer {
public:
    // Does nothing when there is a block already.
    void Allocate(uint32_t capacity);
    // Drops the content and makes room for that many bytes.
    void Reserve(uint64_t size);
    // Replaces the content. A range that the file does not hold fails before anything is allocated.
    void Fill(Pelora::ByteSource& file, uint64_t offset, uint64_t size);
    void Free() { *this = {}; }

    std::span<uint8_t> Data() const { return {block_.get(), size_}; }
    uint32_t Capacity() const { return capacity_; }

private:
    struct BlockDeleter {
        void operator()(uint8_t* block) const;
    };

    std::unique_ptr<uint8_t, BlockDeleter> block_;
    uint32_t capacity_ = 0;
    uint32_t size_ = 0;
};

}  // namespace Quen::MediaSources
