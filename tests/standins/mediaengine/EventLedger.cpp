/*
 * Keeps a count of open events: Record adds to it, and each answer first checks that something is
 * open, takes one off and then judges the result. Refusals draw on separate counts that Flush
 * sets, so they pass only for events that were open at the last flush.
 */
#include "tests/standins/mediaengine/EventLedger.h"

#include "tests/standins/mediaengine/Misuse.h"

namespace Pelora::Testing {

bool CarriesOutput(IMFSample* sample, DWORD status) {
    // The flag spans two bits, so the whole mask has to match: a status of 0x100 shares a bit with
    // 0x300 and still leaves a sample.
    return sample && (status & MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE) != MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE;
}

void EventLedger::Record(MediaEventType type) {
    RequireProperUse(type != METransformNeedInput || !earlyRequest_, earlyRequest_);
    inputRequests_ += type == METransformNeedInput;
    outputOffers_ += type == METransformHaveOutput;
}

void EventLedger::Flush(bool keepsStale) {
    if (!keepsStale) inputRequests_ = outputOffers_ = 0;
    // With two requests kept open, two later refusals are allowed; after a flush that keeps
    // nothing, none is.
    staleInputRequests_ = inputRequests_;
    staleOutputOffers_ = outputOffers_;
    earlyRequest_ = "a transform asked for input between a flush and the next start of stream";
}

bool EventLedger::AnswerInputRequest(HRESULT result) {
    RequireProperUse(WantsInput(), "the host gave input that nobody asked for");
    --inputRequests_;
    if (result == MF_E_NOTACCEPTING) {
        // Tested before it drops: one stale request allows one refusal, and the next finds 0.
        RequireProperUse(staleInputRequests_-- > 0, "a transform refused the input that it asked for");
        return false;
    }
    ThrowIfFailed(result);
    return true;
}

bool EventLedger::AnswerOutputOffer(HRESULT result, IMFSample* sample, DWORD status) {
    RequireProperUse(HasOffer(), "the host took output that nobody offered");
    --outputOffers_;
    LONGLONG timeHns = 0;
    const bool isTimed = sample && SUCCEEDED(sample->GetSampleTime(&timeHns));
    if (result == E_UNEXPECTED) {
        RequireProperUse(staleOutputOffers_-- > 0, "a transform withheld the output that it offered");
        RequireProperUse(!isTimed, "a transform refused to give output and gave it all the same");
        return false;
    }
    RequireProperUse(result != MF_E_TRANSFORM_NEED_MORE_INPUT,
                     "a transform offered output that it did not have");
    // Its answer is a new output type.
    if (result == MF_E_TRANSFORM_STREAM_CHANGE) return false;
    ThrowIfFailed(result);
    const bool hasOutput = CarriesOutput(sample, status);
    RequireProperUse(!hasOutput || isTimed, "a transform handed out a sample without a time");
    return hasOutput;
}

}  // namespace Pelora::Testing
