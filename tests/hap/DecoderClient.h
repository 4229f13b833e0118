#pragma once

#include "PeloraVideoDesktop/hap/HapDecoderMFT.h"
#include "platform/MediaSubtype.h"
#include "tests/support/Files.h"

namespace Pelora::Testing {

// Starts Media Foundation too. Like everything here, these throw on failure.
ComPtr<IMFMediaType> MakeVideoType(const GUID& subtype, uint32_t width = 8, uint32_t height = 8);
ComPtr<IMFSample> MakeFrameSample(const Bytes& frame, int64_t timeHns);

// Plays the pipeline's part towards one decoder transform, on the calling thread.
class DecoderClient {
public:
    struct Counters {
        int32_t inFlight = -1;
        int32_t queued = -1;
        int32_t dropped = -1;
    };

    // With the players' default hints.
    explicit DecoderClient(int32_t decodeThreadCount = 3, int32_t maximumQueuedOutputs = 5);

    Quen::VideoTransforms::HapDecoderMFT* operator->() const { return transform_.Get(); }

    // Sets the input type and the first output type on offer.
    void SetTypes(IMFMediaType* type);
    // Sets the types, and starts the stream.
    void Start(IMFMediaType* type);
    // A flush forgets the events from before it.
    void Send(std::initializer_list<MFT_MESSAGE_TYPE> messages);
    // Flushes and starts again.
    void Restart();
    Counters ReadCounters() const;

    // Each answers from the events that have come so far.
    int CountInputRequests();
    int CountOutputOffers();
    bool IsDrained();

    // Both wait for their event first.
    void Feed(IMFSample* sample);
    ComPtr<IMFSample> Take();

    // Ends the stream and takes what is left.
    std::vector<ComPtr<IMFSample>> Drain();

private:
    void ReadEvents();

    ComPtr<Quen::VideoTransforms::HapDecoderMFT> transform_;
    int inputRequests_ = 0;
    int outputOffers_ = 0;
    bool isDrained_ = false;
};

int64_t ReadSampleTime(const ComPtr<IMFSample>& sample);

}  // namespace Pelora::Testing
