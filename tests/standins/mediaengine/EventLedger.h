#pragma once

#include "tests/standins/mediaengine/MediaTypes.h"

namespace Pelora::Testing {

// The requests and offers of an asynchronous transform that are still to be answered, and the checks on
// its events and answers. A host may still answer an event from before a flush, once that flush is over:
// the transform may then refuse as many answers as there were such events, but it may not make up a
// sample. A transform may ask for input only from a start of stream on, and not again after a flush
// before the next start.
class EventLedger {
public:
    // METransformNeedInput and METransformHaveOutput; others are ignored.
    void Record(MediaEventType type);
    // Forgets the events from before a flush, or keeps them to be answered. What is recorded next was sent
    // after the flush.
    void Flush(bool keepsStale);
    // The host has sent the start of stream.
    void Start() { earlyRequest_ = nullptr; }

    bool WantsInput() const { return inputRequests_ > 0; }
    bool HasOffer() const { return outputOffers_ > 0; }

    // Each answers one event with the transform's result. True when the input was taken.
    bool AnswerInputRequest(HRESULT result);
    // True when a sample came out, in the host's sample or in one of the transform's (null when there was
    // neither). A sample that came out carries its time, since every input did; one that did not, none.
    bool AnswerOutputOffer(HRESULT result, IMFSample* sample, DWORD status);

private:
    int inputRequests_ = 0;
    int outputOffers_ = 0;
    // Refusals that a transform may give because of events from before a flush.
    int staleInputRequests_ = 0;
    int staleOutputOffers_ = 0;
    // What a request for input would be now; null while requests are welcome.
    const char* earlyRequest_ = "a transform asked for input before its start";
};

// A sample that a transform's output call has filled, unless its status says that it is empty.
bool CarriesOutput(IMFSample* sample, DWORD status);

}  // namespace Pelora::Testing
