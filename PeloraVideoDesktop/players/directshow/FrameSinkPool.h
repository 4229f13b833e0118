#pragma once

#include "PeloraVideoDesktop/hap/HapDecoder.h"
#include "PeloraVideoDesktop/players/directshow/FrameLayout.h"
#include "platform/MediaTime.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <span>

namespace Quen::DirectShow {

struct FrameSinkSlot {
    struct alignas(32) Block {
        uint8_t bytes[32];
    };

    uint8_t* Data() const { return reinterpret_cast<uint8_t*>(blocks.get()); }
    void Free() {
        sequence = 0;
        timeHns = Pelora::kNoTime;
        drawnGeneration = 0;
    }

    std::unique_ptr<Block[]> blocks;
    uint64_t sequence = 0;  // 0 when free
    int64_t timeHns = Pelora::kNoTime;
    uint32_t drawnGeneration = 0;  // of the renderer's figures that count it as drawn; 0 when none do
    // Set while one thread fills or reads the slot; the other then leaves it alone.
    bool isTaken = false;
};

// The frames of one layout on their way from the streaming thread to the render thread, with their
// decoder. A new layout gets a new pool; whoever still works on this one keeps it alive.
class FrameSinkPool {
public:
    static constexpr size_t kSlotCount = 6;

    struct SlotFreer {
        FrameSinkPool* pool;
        void operator()(FrameSinkSlot* slot) const { pool->PutBack(*slot, 0, Pelora::kNoTime, 0); }
    };
    // Frees the slot when it goes, which must be before the pool does.
    using TakenFrame = std::unique_ptr<FrameSinkSlot, SlotFreer>;

    // Throws when memory runs out.
    FrameSinkPool(const FrameLayout& layout, float frameRate);

    const FrameLayout& Layout() const { return layout_; }
    float FrameRate() const { return frameRate_; }
    // Null unless the stream is Hap.
    const HapDecoder* Decoder() const { return decoder_.get(); }

    // Streaming thread. Copies or decodes a sample into a free slot, or else over the oldest frame.
    void Store(std::span<const uint8_t> sample, uint64_t sequence, int64_t timeHns, uint32_t drawnGeneration);

    // Render thread. The newest frame after that sequence number that leaves so many newer ones queued.
    // The older ones that it passes over are freed, and those of that drawn generation counted.
    TakenFrame TakeNewest(uint64_t lastSequence, size_t reserveCount, uint32_t drawnGeneration,
                          int& droppedCount);

    // Render thread. Whether a frame after that sequence number waits to be shown.
    bool HasFramesAfter(uint64_t lastSequence);

    // Once the streaming thread is held off: frees every frame, after waiting for the render thread to
    // finish with the one it shows, so that nothing from before lands afterwards.
    void DiscardFrames();

private:
    FrameSinkSlot* TakeOldest();
    bool Fill(FrameSinkSlot& slot, std::span<const uint8_t> sample) const;
    void PutBack(FrameSinkSlot& slot, uint64_t sequence, int64_t timeHns, uint32_t drawnGeneration);

    const FrameLayout layout_;
    const float frameRate_;
    const uint32_t frameBytes_;
    std::unique_ptr<HapDecoder> decoder_;

    std::mutex lock_;  // guards the slots, except for their data
    std::condition_variable slotReturned_;
    std::array<FrameSinkSlot, kSlotCount> slots_;
};

}  // namespace Quen::DirectShow
