/*
 * Serves small reads that move forward in short steps from a window of up to 256 KiB, and passes
 * the others straight to the file. Each read tries the window first and refills it from its own
 * offset on a miss.
 */
#include "PeloraVideoDesktop/mp4demux/ReadAheadReader.h"

#include <utility>

namespace Quen::Mp4 {
namespace {

constexpr uint64_t kWindowSize = 256 * 1024;
// With larger samples or wider steps, a window would serve too few reads to be worth filling.
constexpr uint64_t kLargestStep = kWindowSize / 8;

}  // namespace

bool ReadAheadReader::ReadAt(uint64_t offset, std::span<uint8_t> destination) {
    const uint64_t previousOffset = std::exchange(previousOffset_, offset);
    if (ReadFromWindow(offset, destination)) return true;
    // The step runs from start to start and may be 0 to 32768 bytes; a step backwards never fills
    // the window.
    const bool isNear = offset >= previousOffset && offset - previousOffset <= kLargestStep;
    if (isNear && destination.size() <= kLargestStep && FillWindow(offset))
        return ReadFromWindow(offset, destination);
    return file_.ReadAt(offset, destination);
}

bool ReadAheadReader::ReadFromWindow(uint64_t offset, std::span<uint8_t> destination) const {
    return offset >= windowOffset_ &&
           Pelora::MemoryByteSource(window_).ReadAt(offset - windowOffset_, destination);
}

bool ReadAheadReader::FillWindow(uint64_t offset) {
    if (offset >= fileSize_) return false;
    window_.resize(std::min(kWindowSize, fileSize_ - offset));
    windowOffset_ = offset;
    if (file_.ReadAt(offset, window_)) return true;
    // The bytes are not valid after a failed read, so none may stay to answer later reads.
    window_.clear();
    return false;
}

}  // namespace Quen::Mp4
