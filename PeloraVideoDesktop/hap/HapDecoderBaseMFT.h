#pragma once

#include "PeloraVideoDesktop/hap/HapDecoderSingleInputOutputBaseMFT.h"
#include "PeloraVideoDesktop/hap/VideoSinkBase.h"
#include "platform/Thread.h"

#include <list>

namespace Quen::VideoTransforms {

// The decoding engine. A pump thread asks the pipeline for input and announces output; decode threads
// run the samples through the sink and queue the frames in the order in which the samples came. Each
// frame then leaves twice: its time on a placeholder sample, its picture onto the sink's ready list.
// In pass-through mode there is only the pump, and samples leave as they came, one at a time.
//
// The pipeline's calls are in HapDecoderBaseMFT.cpp, the threads in HapDecoderThreads.cpp.
class HapDecoderBaseMFT : public HapDecoderSingleInputOutputBaseMFT {
public:
    STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override;
    STDMETHODIMP ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) override;
    STDMETHODIMP ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs,
                               DWORD* status) override;

    // For the player, on any thread. None of these waits for the pipeline or for a decode.

    // They count when a sink is made and when the threads start. Each is held to at least 1 and at
    // most 16.
    void SetDecoderHints(int32_t decodeThreadCount, int32_t maximumQueuedOutputs);
    // False in pass-through mode. Any pointer may be null.
    bool GetDecoderPerformance(int32_t* inFlightCount, int32_t* queuedCount, int32_t* droppedCount) const;
    // Null without a Hap or NotchLC input type. A new input type brings a new sink.
    std::shared_ptr<IVideoSinkFromMFT> GetSink() const;

protected:
    HapDecoderBaseMFT() = default;
    ~HapDecoderBaseMFT() override;

    bool IsPassingThrough() const { return isPassingThrough_; }
    void EnterPassThrough() { isPassingThrough_ = true; }

    // The size of the pool that the hints call for.
    int32_t CountFramesForHints() const;
    // The old sink lives on until the player, the decode threads and the queued frames are done with it.
    void ReplaceSink(std::shared_ptr<VideoSinkBase> sink);

private:
    struct Hints {
        int32_t decodeThreadCount = 3;
        int32_t maximumQueuedOutputs = 4;
    };

    // Gives a frame back to the sink that it came from. A sink may end with its last frame and then calls
    // the graphics device, so none is dropped under the queue lock.
    struct FrameReturner {
        void operator()(PooledFrame* frame) const { sink->ReleaseFrame(frame, false); }
        std::shared_ptr<VideoSinkBase> sink;
    };
    using OwnedFrame = std::unique_ptr<PooledFrame, FrameReturner>;

    struct DecodeThreadInstance {
        ComPtr<IMFSample> mailbox;  // null while the thread is idle
        uint64_t sequence = 0;      // of the current or the last sample
        Pelora::Thread thread;
    };

    void OnShutdown() override;

    // The caller holds no lock but the main one.
    void Flush();
    HRESULT StartThreads();
    void StopThreads();
    HRESULT DiscardOutput(MFT_OUTPUT_DATA_BUFFER& output, DWORD& status);

    // The threads, which take the queue lock for each step.
    void PumpThreadLoop();
    void DecodeThreadLoop(DecodeThreadInstance& instance);
    void DecodeMailbox(DecodeThreadInstance& instance);

    // The caller holds the queue lock.
    void BeginDrain();
    bool CheckDrainComplete();
    bool DispatchInput(IMFSample* sample);
    void HandOut(OwnedFrame& frame, IMFSample* placeholder) const;
    bool HasOfferedOutput() const;
    void RetireHaveOutput();
    void CreateThreads();
    void Pump();
    bool NeedsInput() const;
    bool HasFrameForInput() const;
    bool HasOutput() const;
    bool IsPoolExhausted() const;
    void QueueNeedInput();
    void QueueHaveOutput();
    bool MustWaitForTurn(uint64_t sequence) const;
    bool QueueOutput(OwnedFrame& frame, const DecodeThreadInstance& instance);

    std::atomic<bool> isPassingThrough_ = false;
    std::atomic<bool> isStopped_ = false;  // for good

    // Everything below is guarded by the queue lock.
    std::shared_ptr<VideoSinkBase> sink_;
    Hints hints_;
    int32_t maximumQueuedOutputs_ = 0;  // the hint when the threads started

    bool isAccepting_ = false;
    bool isDraining_ = false;
    bool isFlushed_ = false;         // from a flush to the next start of stream or end of streaming
    bool hasOutputStarted_ = false;  // since the last flush

    // Events sent and not yet answered.
    int32_t needInputCount_ = 0;
    int32_t haveOutputCount_ = 0;
    int32_t inFlightCount_ = 0;
    uint32_t droppedCount_ = 0;

    uint64_t lastSequence_ = 0;
    uint64_t flushMark_ = 0;          // frames up to this number are discarded
    uint64_t discontinuityMark_ = 0;  // the frame after this number follows a gap

    std::list<OwnedFrame> outputQueue_;
    std::list<DecodeThreadInstance> decodeThreads_;
    Pelora::Thread pumpThread_;
};

}  // namespace Quen::VideoTransforms
