#pragma once

#include "PeloraVideoDesktop/hap/HapFormat.h"

#include <cstdint>
#include <memory>

namespace Quen {

class HapTextureSet;

// Turns the frames of one Hap stream into texture blocks: rows of 4 x 4 blocks without gaps, and for
// HapM the alpha blocks right behind the colour blocks.
class HapDecoder {
public:
    static constexpr int32_t kWorkerCount = 8;

    HapDecoder(int32_t workerCount, HapFormat format, int32_t width, int32_t height) noexcept;
    ~HapDecoder() { StopWorkers(); }
    HapDecoder(const HapDecoder&) = delete;
    HapDecoder& operator=(const HapDecoder&) = delete;

    // Joins and leaves the users of the worker pool; a second call of either does nothing.
    void StartWorkers() noexcept;
    void StopWorkers() noexcept;

    // 0 for a stream that cannot be decoded.
    uint32_t DecodedSize() const noexcept { return decodedSize_; }

    // Any number of threads at once. What a frame leaves unwritten of DecodedSize is cleared. After a
    // failure the destination may be partly written.
    [[nodiscard]] bool Decode(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                              uint32_t destinationCapacity) const noexcept;

    // Without textures yet; null when memory runs out. Defined beside HapTextureSet, so that the rest of
    // the decoder needs no renderer.
    std::unique_ptr<HapTextureSet> CreateTextureSet() const noexcept;

private:
    const int32_t workerCount_;
    const HapFormat format_;
    const int32_t width_;
    const int32_t height_;
    const uint32_t decodedSize_;
    bool isRegistered_ = false;
};

}  // namespace Quen
