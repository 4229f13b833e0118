#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"

#include <optional>

namespace Quen::Mp4 {

// A box that holds a 32-bit count followed by that many entries of one size.
class TableBox {
public:
    static constexpr uint32_t kUsualCountOffset = 4;

    // Empty when the box could not be read or is shorter than its count says.
    static std::optional<TableBox> Open(AtomBuffer box, uint32_t entrySize,
                                        uint32_t countOffset = kUsualCountOffset) {
        TableBox table;
        table.entrySize_ = entrySize;
        table.firstEntry_ = countOffset + sizeof(uint32_t);
        table.count_ = box.Field<uint32_t>(countOffset);
        if (box.Payload().size() < table.EntryOffset(table.count_)) return std::nullopt;
        table.box_ = std::move(box);
        return table;
    }

    uint8_t Version() const { return box_.Version(); }
    uint32_t Count() const { return count_; }

    template <std::integral Integer>
    Integer Field(uint32_t entry, uint32_t offset = 0) const {
        return box_.Field<Integer>(EntryOffset(entry) + offset);
    }

private:
    TableBox() = default;

    uint64_t EntryOffset(uint64_t entry) const { return firstEntry_ + entry * entrySize_; }

    AtomBuffer box_;
    uint64_t firstEntry_ = 0;
    uint32_t entrySize_ = 0;
    uint32_t count_ = 0;
};

}  // namespace Quen::Mp4
