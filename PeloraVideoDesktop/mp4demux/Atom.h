#pragma once

#include "platform/ByteReader.h"
#include "platform/ByteSource.h"

#include <memory>
#include <vector>

namespace Quen::Mp4 {

// The root of a box tree.
using AtomReader = Pelora::ByteSource;

// Keeps a box's bytes in memory for as long as it lives. False, and empty, when they could not be read.
class AtomBuffer {
public:
    explicit operator bool() const { return block_ != nullptr; }

    // What follows the box's header.
    std::span<const uint8_t> Payload() const { return bytes_.subspan(headerSize_); }

    // A big-endian field of the payload; 0 when it does not lie wholly inside.
    template <std::integral Integer>
    Integer Field(uint64_t offset) const {
        Pelora::ByteReader reader(Payload());
        Integer value = 0;
        return reader.Skip(offset) && reader.ReadBigEndian(value) ? value : 0;
    }

    uint8_t Version() const { return Field<uint8_t>(0); }

private:
    friend class Atom;

    std::shared_ptr<const std::vector<uint8_t>> block_;  // the copy of this box or of an ancestor
    std::span<const uint8_t> bytes_;
    uint32_t headerSize_ = 0;
};

// A box of an MP4 or QuickTime file. It reads through its parent and finds its children on first need.
// Offsets count from the box's first byte, header included. One thread at a time.
class Atom {
public:
    // The whole file, as a box without a header. The reader is borrowed.
    explicit Atom(AtomReader& file) : file_(file), length_(file.Size()) {}
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;

    uint32_t Type() const { return type_; }
    uint32_t HeaderSize() const { return headerSize_; }
    uint64_t Length() const { return length_; }

    // Fails for a range that leaves the box.
    [[nodiscard]] bool Read(uint64_t offset, std::span<uint8_t> destination) const;

    bool IsBuffered() const;
    // While the result lives, this box and all boxes inside it are served from memory.
    AtomBuffer Buffer();

    size_t ChildCount();
    // Both answer null when there is no such child.
    Atom* Child(size_t index);
    Atom* FindChild(uint32_t type);
    // For a box whose children follow that many bytes of fields. Only the first scan counts.
    void ScanChildren(uint64_t start);

private:
    Atom(Atom& parent, uint64_t offset, uint64_t length, uint32_t headerSize, uint32_t type);

    std::unique_ptr<Atom> ReadChildAt(uint64_t offset);

    AtomReader& file_;
    Atom* parent_ = nullptr;
    uint64_t offset_ = 0;  // inside the parent
    uint64_t length_;
    uint32_t headerSize_ = 0;
    uint32_t type_ = 0;
    std::weak_ptr<const std::vector<uint8_t>> copy_;
    bool isScanned_ = false;
    std::vector<std::unique_ptr<Atom>> children_;
};

}  // namespace Quen::Mp4
