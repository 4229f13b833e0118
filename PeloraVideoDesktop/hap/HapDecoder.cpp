/*
 * Decodes a Hap frame by finding each of its textures and writing them one behind another into the
 * destination. Decode changes no member, while StartWorkers and StopWorkers manage this decoder's
 * single registration with the shared worker pool.
 */
#include "PeloraVideoDesktop/hap/HapDecoder.h"

#include "PeloraVideoDesktop/hap/HapFrame.h"
#include "PeloraVideoDesktop/hap/HapWorkerPool.h"

#include <algorithm>
#include <utility>

namespace Quen {

HapDecoder::HapDecoder(int32_t workerCount, HapFormat format, int32_t width, int32_t height) noexcept
    : workerCount_(workerCount),
      format_(format),
      width_(width),
      height_(height),
      decodedSize_(ComputeHapFrameBytes(format_, width_, height_)) {}

void HapDecoder::StartWorkers() noexcept {
    // The flag pairs each AddUser with one RemoveUser, even when the destructor calls StopWorkers
    // again.
    if (!std::exchange(isRegistered_, true)) HapWorkerPool::AddUser(workerCount_);
}

void HapDecoder::StopWorkers() noexcept {
    if (std::exchange(isRegistered_, false)) HapWorkerPool::RemoveUser();
}

bool HapDecoder::Decode(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                        uint32_t destinationCapacity) const noexcept {
    if (decodedSize_ == 0 || !source || !destination) return false;
    const std::span output(destination, destinationCapacity);
    const uint32_t textureCount = format_ == HapFormat::HapM ? 2 : 1;
    size_t written = 0;
    for (uint32_t index = 0; index < textureCount; ++index) {
        HapFrame::Section texture;
        size_t bytesUsed = 0;
        if (HapFrame::FindSection({source, sourceLength}, index, texture) != HapResult::NoError ||
            HapFrame::DecodeTexture(texture, output.subspan(written), bytesUsed) != HapResult::NoError)
            return false;
        written += bytesUsed;
    }
    // Clears only up to the frame's size, not the whole capacity: with 900 bytes written, a size
    // of 1000 and a capacity of 1200, bytes 900 to 999 become zero.
    const size_t frameSize = std::min(decodedSize_, destinationCapacity);
    if (written < frameSize) std::fill(destination + written, destination + frameSize, uint8_t{0});
    return true;
}

}  // namespace Quen
