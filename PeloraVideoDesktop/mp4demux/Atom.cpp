/*
 * Finds the boxes of a file lazily and reads their bytes through the chain of parents. A read
 * climbs from box to parent, adding each offset, until it meets a box with a live memory copy or
 * reaches the file. Buffer makes such a copy, which the returned AtomBuffers own, while the box
 * itself only watches it.
 */
#include "PeloraVideoDesktop/mp4demux/Atom.h"

#include "platform/BoxHeader.h"
#include "platform/FourCc.h"

#include <array>
#include <utility>

namespace Quen::Mp4 {
namespace {

constexpr uint32_t kUserTypeSize = 16;
constexpr uint64_t kLargestBufferedBox = 0x7FFFFFFF;

}  // namespace

Atom::Atom(Atom& parent, uint64_t offset, uint64_t length, uint32_t headerSize, uint32_t type)
    : file_(parent.file_),
      parent_(&parent),
      offset_(offset),
      length_(length),
      headerSize_(headerSize),
      type_(type) {}

bool Atom::Read(uint64_t offset, std::span<uint8_t> destination) const {
    // Subtracting from the length, not adding to the offset, keeps a huge offset from wrapping
    // round and passing the check.
    if (offset > length_ || destination.size() > length_ - offset) return false;
    if (const auto copy = copy_.lock()) return Pelora::MemoryByteSource(*copy).ReadAt(offset, destination);
    return parent_ ? parent_->Read(offset_ + offset, destination) : file_.ReadAt(offset, destination);
}

bool Atom::IsBuffered() const {
    return !copy_.expired() || (parent_ && parent_->IsBuffered());
}

AtomBuffer Atom::Buffer() {
    if (length_ > kLargestBufferedBox) return {};
    AtomBuffer buffer;
    if (parent_ && parent_->IsBuffered()) {
        buffer = parent_->Buffer();
        // The copy belongs to an ancestor; this box shares ownership of it and narrows the view to
        // its own bytes.
        buffer.bytes_ = buffer.bytes_.subspan(offset_, length_);
    } else {
        buffer.block_ = copy_.lock();
        if (!buffer) {
            const auto block = std::make_shared<std::vector<uint8_t>>(length_);
            if (!Read(0, *block)) return {};
            // Only a weak reference stays in the box, so reads go back to the file once the last
            // buffer is gone.
            copy_ = buffer.block_ = block;
        }
        buffer.bytes_ = *buffer.block_;
    }
    buffer.headerSize_ = headerSize_;
    return buffer;
}

size_t Atom::ChildCount() {
    ScanChildren(0);
    return children_.size();
}

Atom* Atom::Child(size_t index) {
    return index < ChildCount() ? children_[index].get() : nullptr;
}

Atom* Atom::FindChild(uint32_t type) {
    ScanChildren(0);
    const auto child = std::ranges::find(children_, type, &Atom::Type);
    return child == children_.end() ? nullptr : child->get();
}

void Atom::ScanChildren(uint64_t start) {
    // The flag is set before scanning, so a scan that stops at a bad child is not retried and
    // keeps the children found so far.
    if (std::exchange(isScanned_, true)) return;
    for (uint64_t offset = headerSize_ + start; offset < length_; offset += children_.back()->Length()) {
        std::unique_ptr<Atom> child = ReadChildAt(offset);
        if (!child) return;
        children_.push_back(std::move(child));
    }
}

std::unique_ptr<Atom> Atom::ReadChildAt(uint64_t offset) {
    const uint64_t room = length_ - offset;
    std::array<uint8_t, Pelora::BoxHeader::kLongSize> storage;
    const std::span bytes(storage.data(), std::min<uint64_t>(room, storage.size()));
    const auto header = Read(offset, bytes) ? Pelora::ReadBoxHeader(bytes) : std::nullopt;
    if (!header) return nullptr;

    // A box without a stated size runs to the end of its parent.
    const uint64_t length = header->boxSize.value_or(room);
    const uint32_t headerSize =
        header->headerSize + (header->type == Pelora::BoxType("uuid") ? kUserTypeSize : 0);
    // A length of 0 would keep ScanChildren at the same offset for ever, and one above the room
    // would reach outside the parent.
    if (length < headerSize || length > room) return nullptr;
    return std::unique_ptr<Atom>(new Atom(*this, offset, length, headerSize, header->type));
}

}  // namespace Quen::Mp4
