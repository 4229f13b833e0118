/*
 * Answers the pipeline's and the player's calls and keeps the counts that tie both to the pump and
 * decode threads. ProcessInput() spends one input request and leaves the sample in an idle
 * thread's mailbox, or holds it in pass-through mode; ProcessOutput() later spends one output
 * announcement and hands out the front of the queue. The counts, flags and sequence marks are
 * shared with the threads under queueLock_, which is taken after lock_. Flush() voids the open
 * events and marks older frames as stale, and the pump then asks for nothing until the next start
 * of stream.
 */
#include "PeloraVideoDesktop/hap/HapDecoderBaseMFT.h"

#include <algorithm>

namespace Quen::VideoTransforms {
namespace {

// Each decode thread and each queued output holds a pool frame of the whole picture, so threads beyond
// what the Hap workers can feed, or a longer queue, only cost memory. The pool holds at most 32 frames.
constexpr int32_t kMostDecodeThreads = 16;
constexpr int32_t kMostQueuedOutputs = 16;

// The pixels stay as they are: nobody looks at them.
void StampPlaceholder(IMFSample* placeholder, const PooledFrame& frame, bool followsGap) {
    // A new media buffer reports a current length of 0, so the whole capacity is declared as
    // filled; otherwise the placeholder could pass for an empty sample.
    ComPtr<IMFMediaBuffer> buffer;
    DWORD capacity = 0;
    if (SUCCEEDED(placeholder->GetBufferByIndex(0, &buffer)) && SUCCEEDED(buffer->GetMaxLength(&capacity)) &&
        capacity != 0)
        buffer->SetCurrentLength(capacity);
    placeholder->SetSampleTime(frame.timeHns);
    placeholder->SetSampleDuration(frame.durationHns);
    placeholder->SetUINT32(MFSampleExtension_CleanPoint, TRUE);
    if (followsGap) placeholder->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
}

}  // namespace

HapDecoderBaseMFT::~HapDecoderBaseMFT() {
    StopThreads();
}

HRESULT HapDecoderBaseMFT::ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) {
    std::lock_guard hold(lock_);
    // Flush() and StartThreads() take queueLock_ themselves, and a std::mutex cannot be taken
    // twice by one thread, so both are dealt with before it is taken for the rest.
    switch (message) {
    case MFT_MESSAGE_COMMAND_FLUSH: Flush(); return S_OK;
    case MFT_MESSAGE_NOTIFY_START_OF_STREAM: return StartThreads();
    case MFT_MESSAGE_SET_D3D_MANAGER: return E_NOTIMPL;
    default: break;
    }
    std::lock_guard holdQueue(queueLock_);
    switch (message) {
    case MFT_MESSAGE_COMMAND_DRAIN: BeginDrain(); break;
    case MFT_MESSAGE_NOTIFY_END_STREAMING: isFlushed_ = false; break;
    case MFT_MESSAGE_NOTIFY_END_OF_STREAM:
        needInputCount_ = 0;
        isAccepting_ = false;
        break;
    default: break;
    }
    return S_OK;
}

HRESULT HapDecoderBaseMFT::ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) {
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckInput(stream, sample, flags));
    std::lock_guard holdQueue(queueLock_);
    if (!isAccepting_ || IsHoldingSample() || needInputCount_ == 0) return MF_E_NOTACCEPTING;
    if (IsPassingThrough()) {
        HoldSample(sample);
    } else if (!DispatchInput(sample)) {
        // A dropped sample still counts as accepted and uses up its request, which lets the pump
        // ask for the next one.
        ++droppedCount_;
    }
    --needInputCount_;
    return S_OK;
}

HRESULT HapDecoderBaseMFT::ProcessOutput(DWORD flags, DWORD, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status) {
    if (!outputs || !status) return E_POINTER;
    std::lock_guard hold(lock_);
    if (!outputType_) return MF_E_TRANSFORM_STREAM_CHANGE;
    if (flags == MFT_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER) return DiscardOutput(*outputs, *status);
    if (flags != 0) return E_INVALIDARG;

    // Declared before the queue lock, so it ends after it: HandOut() empties the pointer, but the
    // deleter still holds a reference to the sink, perhaps the last.
    OwnedFrame frame;
    std::lock_guard holdQueue(queueLock_);
    if (isStopped_) return S_OK;
    // Each offer stands for a frame in hand, and a flush withdraws them all. An answer to an offer from
    // before the flush takes nothing: neither a frame that a later offer stands for nor an untimed sample.
    if (!HasOfferedOutput()) return E_UNEXPECTED;
    if (IsPassingThrough()) {
        outputs->pSample = TakeHeldSample().Detach();
    } else {
        frame = std::move(outputQueue_.front());
        outputQueue_.pop_front();
        HandOut(frame, outputs->pSample);
    }
    outputs->dwStatus = *status = 0;
    RetireHaveOutput();
    return S_OK;
}

void HapDecoderBaseMFT::SetDecoderHints(int32_t decodeThreadCount, int32_t maximumQueuedOutputs) {
    std::lock_guard hold(queueLock_);
    hints_ = {std::clamp(decodeThreadCount, 1, kMostDecodeThreads),
              std::clamp(maximumQueuedOutputs, 1, kMostQueuedOutputs)};
}

bool HapDecoderBaseMFT::GetDecoderPerformance(int32_t* inFlightCount, int32_t* queuedCount,
                                              int32_t* droppedCount) const {
    if (IsPassingThrough()) return false;
    std::lock_guard hold(queueLock_);
    if (inFlightCount) *inFlightCount = inFlightCount_;
    if (queuedCount) *queuedCount = static_cast<int32_t>(outputQueue_.size());
    if (droppedCount) *droppedCount = static_cast<int32_t>(droppedCount_);
    return true;
}

std::shared_ptr<IVideoSinkFromMFT> HapDecoderBaseMFT::GetSink() const {
    std::lock_guard hold(queueLock_);
    return sink_;
}

int32_t HapDecoderBaseMFT::CountFramesForHints() const {
    std::lock_guard hold(queueLock_);
    // With the defaults that is 3 + 4 = 7 frames, one for each decode and one for each queued
    // output; with both hints at 16 it is 32.
    return hints_.decodeThreadCount + hints_.maximumQueuedOutputs;
}

void HapDecoderBaseMFT::ReplaceSink(std::shared_ptr<VideoSinkBase> sink) {
    std::lock_guard hold(queueLock_);
    // The old sink leaves in the parameter, which is destroyed after the lock is released.
    sink_.swap(sink);
}

void HapDecoderBaseMFT::OnShutdown() {
    StopThreads();
    if (const auto sink = GetSink()) sink->FlushFrames();
}

void HapDecoderBaseMFT::Flush() {
    std::list<OwnedFrame> discardedFrames;
    ComPtr<IMFSample> discardedSample;
    std::lock_guard hold(queueLock_);
    // If 12 was the last number given, 11 and 12 may still be decoding; QueueOutput() will refuse
    // them, while 13 gets through. inFlightCount_ is left alone because those threads still count
    // themselves out.
    flushMark_ = lastSequence_;
    isFlushed_ = true;
    hasOutputStarted_ = isAccepting_ = isDraining_ = false;
    needInputCount_ = haveOutputCount_ = 0;
    discardedFrames.swap(outputQueue_);
    discardedSample = TakeHeldSample();
}

// Discarding a sample answers its announcement; otherwise no further one would ever be made.
HRESULT HapDecoderBaseMFT::DiscardOutput(MFT_OUTPUT_DATA_BUFFER& output, DWORD& status) {
    ComPtr<IMFSample> discarded;
    std::lock_guard hold(queueLock_);
    if (IsPassingThrough() && HasOfferedOutput()) {
        discarded = TakeHeldSample();
        RetireHaveOutput();
    }
    output.dwStatus = status = 0;
    return S_OK;
}

void HapDecoderBaseMFT::BeginDrain() {
    isDraining_ = true;
    discontinuityMark_ = lastSequence_;
    isAccepting_ = CheckDrainComplete();
}

bool HapDecoderBaseMFT::CheckDrainComplete() {
    const bool holdsOutput =
        IsPassingThrough() ? IsHoldingSample() : inFlightCount_ > 0 || !outputQueue_.empty();
    // Also run after each retired announcement and each finished decode, so whichever clears the
    // last obstacle sends the event. Clearing the flag then keeps it to one per drain.
    if (!isDraining_ || holdsOutput || haveOutputCount_ > 0) return false;
    SendEvent(METransformDrainComplete);
    isDraining_ = false;
    return true;
}

bool HapDecoderBaseMFT::DispatchInput(IMFSample* sample) {
    DecodeThreadInstance* longestIdle = nullptr;
    for (DecodeThreadInstance& instance : decodeThreads_) {
        if (!instance.mailbox && (!longestIdle || instance.sequence < longestIdle->sequence))
            longestIdle = &instance;
    }
    // The skip test comes first so that the drop mode counts a sample even when no thread is idle.
    // A dropped sample gets no number, so only the mark tells of the gap: a drop after 7 makes 8
    // the frame that follows it.
    if (SkipsNextSample() || !longestIdle) {
        discontinuityMark_ = lastSequence_;
        return false;
    }
    ++inFlightCount_;
    longestIdle->sequence = ++lastSequence_;
    longestIdle->mailbox = sample;
    return true;
}

void HapDecoderBaseMFT::HandOut(OwnedFrame& frame, IMFSample* placeholder) const {
    // The frame carries only the low 32 bits of its number, so the mark is cut the same way:
    // 0xFFFFFFFF plus 1 becomes 0, which is also what the next frame carries.
    const bool followsGap = (frame->flags & PooledFrame::kDiscontinuity) != 0 ||
                            frame->sequence == static_cast<uint32_t>(discontinuityMark_ + 1);
    if (placeholder) StampPlaceholder(placeholder, *frame, followsGap);
    frame.get_deleter().sink->ReleaseFrame(frame.release(), true);
}

bool HapDecoderBaseMFT::HasOfferedOutput() const {
    const bool hasOutput = IsPassingThrough() ? IsHoldingSample() : !outputQueue_.empty();
    return haveOutputCount_ > 0 && hasOutput;
}

void HapDecoderBaseMFT::RetireHaveOutput() {
    // Call this once the frame or sample has been taken out; while it is still in hand the drain
    // cannot complete.
    --haveOutputCount_;
    CheckDrainComplete();
}

}  // namespace Quen::VideoTransforms
