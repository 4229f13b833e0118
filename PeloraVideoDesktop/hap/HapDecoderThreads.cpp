// The threads of HapDecoderBaseMFT. They never take the main lock, so they are joined under it.

#include "PeloraVideoDesktop/hap/HapDecoderBaseMFT.h"

#include <algorithm>

namespace Quen::VideoTransforms {
namespace {

constexpr DWORD kPumpPeriodMilliseconds = 2;
constexpr DWORD kMailboxPeriodMilliseconds = 6;
constexpr DWORD kTurnPeriodMilliseconds = 1;

// Playback begins with this many frames in hand.
constexpr int32_t kPrimingFrameCount = 5;

}  // namespace

HRESULT HapDecoderBaseMFT::StartThreads() {
    std::lock_guard hold(queueLock_);
    if (isStopped_) return S_OK;
    if (!pumpThread_.joinable()) CreateThreads();
    if (!pumpThread_.joinable()) return E_OUTOFMEMORY;
    // A host may seek with a flush and a start alone. Whatever was decoding at the flush stays
    // discarded by the flush mark.
    isFlushed_ = isDraining_ = false;
    isAccepting_ = true;
    return S_OK;
}

// Fewer decode threads than hinted will do; without any, the pump is not started.
void HapDecoderBaseMFT::CreateThreads() {
    maximumQueuedOutputs_ = hints_.maximumQueuedOutputs;
    Pelora::GuardQuietly([&] {
        while (!IsPassingThrough() && std::ssize(decodeThreads_) < hints_.decodeThreadCount) {
            std::list<DecodeThreadInstance> one(1);
            one.front().thread =
                Pelora::Thread([this, &instance = one.front()] { DecodeThreadLoop(instance); });
            decodeThreads_.splice(decodeThreads_.end(), one);
        }
    });
    if (!IsPassingThrough() && decodeThreads_.empty()) return;
    Pelora::GuardQuietly([&] { pumpThread_ = Pelora::Thread([this] { PumpThreadLoop(); }); });
}

void HapDecoderBaseMFT::StopThreads() {
    Flush();
    isStopped_ = true;
    if (pumpThread_.joinable()) pumpThread_.join();
    for (DecodeThreadInstance& instance : decodeThreads_) instance.thread.join();

    std::list<DecodeThreadInstance> ended;  // a mailbox may still hold its sample
    std::lock_guard hold(queueLock_);
    ended.swap(decodeThreads_);
    inFlightCount_ = 0;
}

void HapDecoderBaseMFT::PumpThreadLoop() {
    for (; !isStopped_; Sleep(kPumpPeriodMilliseconds)) {
        std::lock_guard hold(queueLock_);
        Pump();
    }
}

void HapDecoderBaseMFT::Pump() {
    if (hasOutputStarted_) {
        if (HasOutput()) QueueHaveOutput();
        if (NeedsInput()) QueueNeedInput();
        return;
    }
    // Whatever is ready now dates from before the flush. After a seek backwards nothing would overtake
    // those frames, and they would keep the pool from the new ones.
    if (IsPoolExhausted()) sink_->FlushFrames();
    for (int32_t round = 0; round < maximumQueuedOutputs_; ++round) {
        const int32_t outstanding = needInputCount_ + haveOutputCount_;
        if (NeedsInput()) QueueNeedInput();
        if (HasOutput()) QueueHaveOutput();
        if (needInputCount_ + haveOutputCount_ == outstanding) break;
    }
}

bool HapDecoderBaseMFT::NeedsInput() const {
    if (!isAccepting_ || isDraining_ || isFlushed_) return false;
    if (IsPassingThrough()) return !IsHoldingSample() && needInputCount_ == 0;
    if (needInputCount_ + inFlightCount_ >= (IsScrubbing() ? 1 : std::ssize(decodeThreads_))) return false;
    if (IsScrubbing()) return outputQueue_.empty();
    return (!hasOutputStarted_ || std::ssize(outputQueue_) < maximumQueuedOutputs_) && HasFrameForInput();
}

// A sample that finds the pool exhausted loses its picture, so it is not asked for while waiting helps.
// Waiting does not help when the player has stopped taking frames; the clip must then run on without.
bool HapDecoderBaseMFT::HasFrameForInput() const {
    if (!sink_) return true;
    const FramePool& pool = sink_->Pool();
    return pool.CountAvailableFrames() > needInputCount_ + inFlightCount_ ||
           (outputQueue_.empty() && pool.IsEveryFrameReady());
}

bool HapDecoderBaseMFT::HasOutput() const {
    if (isFlushed_) return false;
    if (IsPassingThrough()) return IsHoldingSample() && haveOutputCount_ == 0;
    const auto queuedCount = std::ssize(outputQueue_);
    return queuedCount > haveOutputCount_ && (IsScrubbing() || isDraining_ || hasOutputStarted_ ||
                                              queuedCount >= kPrimingFrameCount || IsPoolExhausted());
}

bool HapDecoderBaseMFT::IsPoolExhausted() const {
    return sink_ && sink_->Pool().CountAvailableFrames() == 0;
}

void HapDecoderBaseMFT::QueueNeedInput() {
    if (SendEvent(METransformNeedInput)) ++needInputCount_;
}

void HapDecoderBaseMFT::QueueHaveOutput() {
    hasOutputStarted_ = true;
    if (SendEvent(METransformHaveOutput)) ++haveOutputCount_;
}

void HapDecoderBaseMFT::DecodeThreadLoop(DecodeThreadInstance& instance) {
    for (; !isStopped_; Sleep(kMailboxPeriodMilliseconds)) DecodeMailbox(instance);
}

void HapDecoderBaseMFT::DecodeMailbox(DecodeThreadInstance& instance) {
    // Declared before the lock, so that they are let go after it: a new input type may leave this
    // decode holding the last reference to the old sink, whose end joins workers and frees GPU objects.
    ComPtr<IMFSample> sample;
    std::shared_ptr<VideoSinkBase> sink;
    OwnedFrame frame;
    std::unique_lock hold(queueLock_);
    sample = instance.mailbox;
    if (!sample) return;

    if (sink_ && instance.sequence > flushMark_) {
        sink = sink_;
        hold.unlock();
        frame = OwnedFrame(sink->DecodeSample(sample.Get()), {sink});
        hold.lock();
    }
    while (frame && MustWaitForTurn(instance.sequence)) {
        hold.unlock();
        Sleep(kTurnPeriodMilliseconds);
        hold.lock();
    }
    const bool hasPicture = frame && !frame->IsUnpooled();
    if (!QueueOutput(frame, instance) || !hasPicture) ++droppedCount_;
    instance.mailbox.Reset();
    --inFlightCount_;
    CheckDrainComplete();
}

// Stopping flushes first, so it ends the wait too.
bool HapDecoderBaseMFT::MustWaitForTurn(uint64_t sequence) const {
    return std::ranges::any_of(decodeThreads_, [&](const DecodeThreadInstance& other) {
        return other.mailbox && other.sequence > flushMark_ && other.sequence < sequence;
    });
}

// On failure the frame stays the caller's.
bool HapDecoderBaseMFT::QueueOutput(OwnedFrame& frame, const DecodeThreadInstance& instance) {
    if (!frame || instance.sequence <= flushMark_) return false;
    frame->sequence = static_cast<uint32_t>(instance.sequence);
    if (Pelora::ReadNumber(instance.mailbox.Get(), MFSampleExtension_Discontinuity) == TRUE)
        frame->flags |= PooledFrame::kDiscontinuity;
    return Pelora::GuardQuietly([&] { outputQueue_.push_back(std::move(frame)); });
}

}  // namespace Quen::VideoTransforms
