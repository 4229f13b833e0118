/*
 * Drives an asynchronous Media Foundation transform by hand and keeps its events as two counts and
 * a flag. ReadEvents empties the event queue into them without blocking. Feed and Take wait until
 * their count is above zero, use up one event and make the matching call. Send passes messages on
 * and clears the state at a flush, while Drain collects outputs until the transform reports the
 * drain complete. The free functions make the types and samples that the tests feed.
 */
#include "tests/hap/DecoderClient.h"

#include "tests/support/Wait.h"

#include <algorithm>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

void StartMediaFoundation() {
    // The static runs MFStartup once, even with several threads arriving together. A failure is
    // kept too, and thrown again on later calls.
    static const HRESULT result = MFStartup(MF_VERSION, MFSTARTUP_FULL);
    ThrowIfFailed(result);
}

template <class Condition>
void Await(const std::string& what, Condition&& condition) {
    if (!WaitUntil(condition)) throw std::runtime_error("the transform sent no " + what);
}

}  // namespace

ComPtr<IMFMediaType> MakeVideoType(const GUID& subtype, uint32_t width, uint32_t height) {
    StartMediaFoundation();
    ComPtr<IMFMediaType> type;
    ThrowIfFailed(CreateMediaType(MFMediaType_Video, subtype, {}, type));
    ThrowIfFailed(MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, width, height));
    ThrowIfFailed(MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, 25, 1));
    ThrowIfFailed(MFSetAttributeRatio(type.Get(), MF_MT_PIXEL_ASPECT_RATIO, 3, 2));
    return type;
}

ComPtr<IMFSample> MakeFrameSample(const Bytes& frame, int64_t timeHns) {
    StartMediaFoundation();
    ComPtr<IMFSample> sample;
    ThrowIfFailed(CreateSampleWithBuffer(static_cast<DWORD>(frame.size()), sample));
    const MediaBufferLock buffer(sample.Get());
    std::ranges::copy(frame, buffer.Capacity().begin());
    // Copying does not change a buffer's current length, and without this a reader would take the
    // buffer for empty.
    ThrowIfFailed(buffer.Buffer()->SetCurrentLength(static_cast<DWORD>(frame.size())));
    ThrowIfFailed(sample->SetSampleTime(timeHns));
    return sample;
}

int64_t ReadSampleTime(const ComPtr<IMFSample>& sample) {
    int64_t timeHns = 0;
    ThrowIfFailed(sample->GetSampleTime(&timeHns));
    return timeHns;
}

DecoderClient::DecoderClient(int32_t decodeThreadCount, int32_t maximumQueuedOutputs) {
    StartMediaFoundation();
    transform_ = MakeCom<Quen::VideoTransforms::HapDecoderMFT>();
    transform_->SetDecoderHints(decodeThreadCount, maximumQueuedOutputs);
}

void DecoderClient::SetTypes(IMFMediaType* type) {
    ComPtr<IMFMediaType> outputType;
    // The order matters: the transform can name its output types once it knows its input, and the
    // output type set last is the one it has just offered.
    ThrowIfFailed(transform_->SetInputType(0, type, 0));
    ThrowIfFailed(transform_->GetOutputAvailableType(0, 0, &outputType));
    ThrowIfFailed(transform_->SetOutputType(0, outputType.Get(), 0));
}

void DecoderClient::Start(IMFMediaType* type) {
    SetTypes(type);
    Send({MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, MFT_MESSAGE_NOTIFY_START_OF_STREAM});
}

void DecoderClient::Send(std::initializer_list<MFT_MESSAGE_TYPE> messages) {
    for (const MFT_MESSAGE_TYPE message : messages) {
        ThrowIfFailed(transform_->ProcessMessage(message, 0));
        if (message != MFT_MESSAGE_COMMAND_FLUSH) continue;
        // Events queued before the flush are read first and then forgotten. Zeroing the counts
        // first would let those stale events be counted afterwards.
        ReadEvents();
        inputRequests_ = outputOffers_ = 0;
        isDrained_ = false;
    }
}

void DecoderClient::Restart() {
    Send({MFT_MESSAGE_COMMAND_FLUSH, MFT_MESSAGE_NOTIFY_END_STREAMING, MFT_MESSAGE_NOTIFY_START_OF_STREAM});
}

DecoderClient::Counters DecoderClient::ReadCounters() const {
    Counters counters;
    transform_->GetDecoderPerformance(&counters.inFlight, &counters.queued, &counters.dropped);
    return counters;
}

int DecoderClient::CountInputRequests() {
    ReadEvents();
    return inputRequests_;
}

int DecoderClient::CountOutputOffers() {
    ReadEvents();
    return outputOffers_;
}

bool DecoderClient::IsDrained() {
    ReadEvents();
    return isDrained_;
}

void DecoderClient::Feed(IMFSample* sample) {
    Await("request for input", [&] { return CountInputRequests() > 0; });
    --inputRequests_;
    ThrowIfFailed(transform_->ProcessInput(0, sample, 0));
}

ComPtr<IMFSample> DecoderClient::Take() {
    Await("offer of output", [&] { return CountOutputOffers() > 0; });
    --outputOffers_;
    MFT_OUTPUT_STREAM_INFO info = {};
    ThrowIfFailed(transform_->GetOutputStreamInfo(0, &info));
    ComPtr<IMFSample> sample;
    // A size of 0 is taken to mean that the transform brings its own sample; otherwise the caller
    // has to supply one.
    if (info.cbSize > 0) ThrowIfFailed(CreateSampleWithBuffer(info.cbSize, sample));
    MFT_OUTPUT_DATA_BUFFER output = {.pSample = sample.Get()};
    DWORD status = 0;
    ThrowIfFailed(transform_->ProcessOutput(0, 1, &output, &status));
    // ProcessOutput hands over a reference with its sample. Writing the pointer directly adopts
    // that reference, where an assignment would add a second one and leak the sample.
    if (!sample) *sample.GetAddressOf() = output.pSample;
    return sample;
}

std::vector<ComPtr<IMFSample>> DecoderClient::Drain() {
    Send({MFT_MESSAGE_NOTIFY_END_OF_STREAM, MFT_MESSAGE_COMMAND_DRAIN});
    std::vector<ComPtr<IMFSample>> outputs;
    // CountOutputOffers reads the events before isDrained_ is tested, so the flag is current and
    // nothing more is taken once the drain is complete.
    Await("end of the drain", [&] {
        while (CountOutputOffers() > 0 && !isDrained_) outputs.push_back(Take());
        return isDrained_;
    });
    // Requests from before the end of the stream no longer count, so the next Feed waits for a new
    // one.
    inputRequests_ = 0;
    isDrained_ = false;
    return outputs;
}

void DecoderClient::ReadEvents() {
    // With this flag GetEvent fails at once on an empty queue, which ends the loop. Another
    // failure, as after a shutdown, ends it just as quietly.
    for (ComPtr<IMFMediaEvent> event; SUCCEEDED(transform_->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event));) {
        MediaEventType type = MEUnknown;
        ThrowIfFailed(event->GetType(&type));
        inputRequests_ += type == METransformNeedInput;
        outputOffers_ += type == METransformHaveOutput;
        isDrained_ |= type == METransformDrainComplete;
    }
}

}  // namespace Pelora::Testing
