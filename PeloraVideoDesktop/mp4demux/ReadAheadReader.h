#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"

namespace Quen::Mp4 {

// A read through the upstream filter costs far more than copying a small sample, so small reads that
// follow one another closely are served from one larger read. One thread at a time.
class ReadAheadReader final : public AtomReader {
public:
    // The file is borrowed.
    explicit ReadAheadReader(AtomReader& file) : file_(file), fileSize_(file.Size()) {}

    uint64_t Size() const override { return fileSize_; }
    bool ReadAt(uint64_t offset, std::span<uint8_t> destination) override;

private:
    bool ReadFromWindow(uint64_t offset, std::span<uint8_t> destination) const;
    bool FillWindow(uint64_t offset);

    AtomReader& file_;
    const uint64_t fileSize_;
    std::vector<uint8_t> window_;
    uint64_t windowOffset_ = 0;
    uint64_t previousOffset_ = 0;
};

}  // namespace Quen::Mp4
