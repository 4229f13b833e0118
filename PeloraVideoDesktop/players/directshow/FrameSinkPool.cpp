/*
 * Passes frames from the thread that stores them to the one that shows them through a fixed set of
 * slots. A slot is reserved under the lock by its isTaken flag, then filled or read without the
 * lock, so neither side waits for the other's copying. Sequence numbers decide everything else:
 * the lowest is overwritten first, and a reader gets only frames above the last number it saw.
 */
#include "PeloraVideoDesktop/players/directshow/FrameSinkPool.h"

#include <algorithm>
#include <functional>

namespace Quen::DirectShow {

FrameSinkPool::FrameSinkPool(const FrameLayout& layout, float frameRate)
    : layout_(layout), frameRate_(frameRate), frameBytes_(static_cast<uint32_t>(layout.GetFrameBytes())) {
    using Block = FrameSinkSlot::Block;
    // Rounds up to whole blocks: were a block 16 bytes, a frame of 33 would take (33 + 15) / 16 =
    // 3.
    const size_t blockCount = (frameBytes_ + sizeof(Block) - 1) / sizeof(Block);
    for (FrameSinkSlot& slot : slots_) slot.blocks = std::make_unique_for_overwrite<Block[]>(blockCount);
    if (const auto hap = ToHapFormat(layout.format)) {
        decoder_ = std::make_unique<HapDecoder>(HapDecoder::kWorkerCount, *hap, layout.width, layout.height);
        decoder_->StartWorkers();
    }
}

void FrameSinkPool::Store(std::span<const uint8_t> sample, uint64_t sequence, int64_t timeHns,
                          uint32_t drawnGeneration) {
    FrameSinkSlot* slot = sample.empty() ? nullptr : TakeOldest();
    if (!slot) return;
    // A failed decode has spoilt the frame that was there.
    if (Fill(*slot, sample)) {
        PutBack(*slot, sequence, timeHns, drawnGeneration);
    } else {
        // Number 0 is above no reader's last number, so the slot is never shown and is among the
        // first to be reused.
        PutBack(*slot, 0, Pelora::kNoTime, 0);
    }
}

// Free slots have the lowest number of all.
FrameSinkSlot* FrameSinkPool::TakeOldest() {
    // Gives null when every slot is taken; Store then drops the sample rather than wait.
    std::lock_guard hold(lock_);
    FrameSinkSlot* oldest = nullptr;
    for (FrameSinkSlot& slot : slots_) {
        if (!slot.isTaken && (!oldest || slot.sequence < oldest->sequence)) oldest = &slot;
    }
    if (oldest) oldest->isTaken = true;
    return oldest;
}

bool FrameSinkPool::Fill(FrameSinkSlot& slot, std::span<const uint8_t> sample) const {
    uint8_t* frame = slot.Data();
    if (decoder_)
        return decoder_->Decode(sample.data(), static_cast<uint32_t>(sample.size()), frame, frameBytes_);
    uint8_t* rest = std::copy_n(sample.data(), std::min<size_t>(sample.size(), frameBytes_), frame);
    // A short sample would otherwise leave the end of an older frame in view. With 8 frame bytes
    // and a sample of 5, the last 3 become zero.
    std::fill(rest, frame + frameBytes_, uint8_t{0});
    return true;
}

FrameSinkPool::TakenFrame FrameSinkPool::TakeNewest(uint64_t lastSequence, size_t reserveCount,
                                                    uint32_t drawnGeneration, int& droppedCount) {
    droppedCount = 0;
    std::lock_guard hold(lock_);
    std::array<FrameSinkSlot*, kSlotCount> queued{};
    size_t queuedCount = 0;
    for (FrameSinkSlot& slot : slots_) {
        if (!slot.isTaken && slot.sequence > lastSequence) queued[queuedCount++] = &slot;
    }
    const std::span newestFirst(queued.data(), queuedCount);
    // Also ensures that the subspan below starts within the list.
    if (newestFirst.size() <= reserveCount) return {nullptr, {this}};
    std::ranges::sort(newestFirst, std::greater{}, &FrameSinkSlot::sequence);

    // With frames 5, 6 and 7 queued and one in reserve, 7 stays queued, 6 is taken and 5 is freed.
    // Only frames drawn in the caller's generation count as dropped; 0 marks those not counted as
    // drawn.
    for (FrameSinkSlot* passedOver : newestFirst.subspan(reserveCount + 1)) {
        if (passedOver->drawnGeneration != 0 && passedOver->drawnGeneration == drawnGeneration)
            ++droppedCount;
        passedOver->Free();
    }
    FrameSinkSlot* next = newestFirst[reserveCount];
    next->isTaken = true;
    return {next, {this}};
}

bool FrameSinkPool::HasFramesAfter(uint64_t lastSequence) {
    std::lock_guard hold(lock_);
    return std::ranges::any_of(slots_,
                               [&](const FrameSinkSlot& slot) { return slot.sequence > lastSequence; });
}

void FrameSinkPool::DiscardFrames() {
    std::unique_lock hold(lock_);
    // Waits for frames still being filled or read, so a thread that holds a taken frame must not
    // call this.
    slotReturned_.wait(hold, [&] { return std::ranges::none_of(slots_, &FrameSinkSlot::isTaken); });
    for (FrameSinkSlot& slot : slots_) slot.Free();
}

void FrameSinkPool::PutBack(FrameSinkSlot& slot, uint64_t sequence, int64_t timeHns,
                            uint32_t drawnGeneration) {
    std::lock_guard hold(lock_);
    slot.sequence = sequence;
    slot.timeHns = timeHns;
    slot.drawnGeneration = drawnGeneration;
    slot.isTaken = false;
    slotReturned_.notify_all();
}

}  // namespace Quen::DirectShow
