/*
 * Keeps one page-aligned block for file reads and replaces it only when a read needs more room.
 * The size is cleared before each step that can throw and set after the read, so a failed Fill
 * leaves no data to see.
 */
#include "PeloraVideoDesktop/movsource/AlignedReadBuffer.h"

#include "PeloraVideoDesktop/movsource/MovResult.h"

#include <limits>

namespace Quen::MediaSources {
namespace {

constexpr uint32_t kPageSize = 4096;

}  // namespace

void AlignedReadBuffer::BlockDeleter::operator()(uint8_t* block) const {
    operator delete(block, std::align_val_t{kPageSize});
}

void AlignedReadBuffer::Allocate(uint32_t capacity) {
    if (block_) return;
    block_.reset(static_cast<uint8_t*>(operator new(capacity, std::align_val_t{kPageSize})));
    capacity_ = capacity;
}

void AlignedReadBuffer::Reserve(uint64_t size) {
    size_ = 0;
    if (size <= capacity_) return;
    Require(size <= std::numeric_limits<uint32_t>::max() - kPageSize, MovResult::Overflow);
    // Allocate does nothing while a block exists, so the old one must go first. A request for 5000
    // bytes then gives a capacity of 9096.
    Free();
    Allocate(static_cast<uint32_t>(size) + kPageSize);
}

void AlignedReadBuffer::Fill(Pelora::ByteSource& file, uint64_t offset, uint64_t size) {
    size_ = 0;
    Require(file.Holds(offset, size));
    Reserve(size);
    Require(file.ReadAt(offset, {block_.get(), size}));
    size_ = static_cast<uint32_t>(size);
}

}  // namespace Quen::MediaSources
