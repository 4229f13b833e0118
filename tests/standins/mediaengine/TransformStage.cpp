#include "tests/standins/mediaengine/TransformStage.h"

#include "tests/standins/mediaengine/MediaSourceFeed.h"
#include "tests/standins/mediaengine/Misuse.h"

#include <atomic>

namespace Pelora::Testing {
namespace {

// Audio transforms state only the least that they need.
constexpr DWORD kAudioBufferSize = 96 * 1024;

// The stages of one program take turns, so that a test with two streams or two opens meets both.
bool TakeTurnAtOptionalMessages() {
    static std::atomic<unsigned> stageCount = 0;
    return stageCount++ % 2 == 0;
}

}  // namespace

bool UnlockIfAsynchronous(IMFTransform* transform) {
    ComPtr<IMFAttributes> attributes;
    if (FAILED(transform->GetAttributes(&attributes)) || !ReadNumber(attributes.Get(), MF_TRANSFORM_ASYNC))
        return false;
    ThrowIfFailed(attributes->SetUINT32(MF_TRANSFORM_ASYNC_UNLOCK, TRUE));
    return true;
}

TransformStage::TransformStage(ComPtr<IMFTransform> transform)
    : transform_(std::move(transform)), sendsOptionalMessages_(TakeTurnAtOptionalMessages()) {
    ThrowIfFailed(transform_->GetOutputCurrentType(0, &outputType_));
    if (!UnlockIfAsynchronous(transform_.Get())) return;
    events_ = QueryAs<IMFMediaEventGenerator>(transform_);
    RequireProperUse(events_ && QueryAs<IMFShutdown>(transform_),
                     "an asynchronous transform lacks its events or its shutdown");
}

void TransformStage::Start() {
    if (!std::exchange(isStreaming_, true)) Notify(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, true);
    // What it asked for since its flush, or before its first start, it asked for too early.
    RecordEvents();
    ledger_.Start();
    // An asynchronous transform asks for nothing without it.
    Notify(MFT_MESSAGE_NOTIFY_START_OF_STREAM, !events_);
}

void TransformStage::End() {
    if (!std::exchange(isStreaming_, false)) return;
    Flush();
    Notify(MFT_MESSAGE_NOTIFY_END_STREAMING, true);
}

// The system's own transforms answer some notifications with "not implemented".
void TransformStage::Notify(MFT_MESSAGE_TYPE message, bool isOptional) {
    if (isOptional && !sendsOptionalMessages_) return;
    const HRESULT result = transform_->ProcessMessage(message, 0);
    if (result != E_NOTIMPL) ThrowIfFailed(result);
}

void TransformStage::RecordEvents() {
    for (MediaEventType type = MEUnknown; events_ && PollEvent(events_.Get(), type);) ledger_.Record(type);
}

void TransformStage::Flush() {
    transform_->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
    // These may have been sent before the flush; whatever comes after them was sent after it.
    RecordEvents();
    // Every other seek or loop answers the events from before its flush.
    ledger_.Flush(++flushCount_ % 2 == 0);
    outputs_.clear();
    refusedInput_ = {};
    phase_ = Phase::Streaming;
}

Pulled TransformStage::Pull(const Upstream& upstream) {
    if (outputs_.empty()) events_ ? RunAsynchronously(upstream) : RunSynchronously(upstream);
    if (outputs_.empty()) return {.isEnd = phase_ == Phase::Drained && !ledger_.HasOffer()};
    Pulled output = std::move(outputs_.front());
    outputs_.pop_front();
    return output;
}

void TransformStage::RunSynchronously(const Upstream& upstream) {
    while (outputs_.empty() && phase_ == Phase::Streaming && Feed(upstream)) {
        while (TakeOutput()) RequireProperUse(outputs_.size() < 100'000, "a transform's output never ends");
    }
    // One at a time: a transform may draw its drain out for as long as it likes.
    if (phase_ == Phase::Draining && !TakeOutput()) phase_ = Phase::Drained;
}

void TransformStage::RunAsynchronously(const Upstream& upstream) {
    for (MediaEventType type = MEUnknown; PollEvent(events_.Get(), type);) {
        RequireProperUse(type != METransformHaveOutput || phase_ != Phase::Drained,
                         "a transform offered output after its drain");
        ledger_.Record(type);
        if (type == METransformDrainComplete && phase_ == Phase::Draining) phase_ = Phase::Drained;
    }
    for (bool isFed = true; isFed && ledger_.WantsInput() && phase_ == Phase::Streaming;)
        isFed = Feed(upstream);
    if (ledger_.HasOffer()) TakeOutput();
}

bool TransformStage::Feed(const Upstream& upstream) {
    Pulled input = refusedInput_.sample ? std::exchange(refusedInput_, {}) : upstream();
    if (input.sample) {
        const HRESULT result = transform_->ProcessInput(0, input.sample.Get(), 0);
        if (events_) {
            if (!ledger_.AnswerInputRequest(result)) refusedInput_ = std::move(input);
        } else {
            RequireProperUse(result != MF_E_NOTACCEPTING, "a transform refused the input that it asked for");
            ThrowIfFailed(result);
        }
        return true;
    }
    if (input.isEnd) {
        Notify(MFT_MESSAGE_NOTIFY_END_OF_STREAM, true);
        ThrowIfFailed(transform_->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0));
        phase_ = Phase::Draining;
    }
    return false;
}

bool TransformStage::TakeOutput() {
    ComPtr<IMFSample> sample = AllocateOutput();
    MFT_OUTPUT_DATA_BUFFER output{.pSample = sample.Get()};
    DWORD status = 0;
    const HRESULT result = transform_->ProcessOutput(0, 1, &output, &status);
    if (output.pEvents) output.pEvents->Release();
    if (!sample) *sample.GetAddressOf() = output.pSample;
    if (events_) {
        if (ledger_.AnswerOutputOffer(result, sample.Get(), output.dwStatus))
            outputs_.push_back({sample, outputType_});
    } else if (result == MF_E_TRANSFORM_NEED_MORE_INPUT) {
        return false;
    } else if (result != MF_E_TRANSFORM_STREAM_CHANGE) {
        ThrowIfFailed(result);
        if (CarriesOutput(sample.Get(), output.dwStatus)) outputs_.push_back({sample, outputType_});
    }
    if (result == MF_E_TRANSFORM_STREAM_CHANGE) {
        ThrowIfFailed(transform_->GetOutputAvailableType(0, 0, &outputType_));
        ThrowIfFailed(transform_->SetOutputType(0, outputType_.Get(), 0));
    }
    return true;
}

ComPtr<IMFSample> TransformStage::AllocateOutput() const {
    MFT_OUTPUT_STREAM_INFO info{};
    ThrowIfFailed(transform_->GetOutputStreamInfo(0, &info));
    ComPtr<IMFSample> sample;
    if (info.dwFlags & MFT_OUTPUT_STREAM_PROVIDES_SAMPLES) return sample;
    const DWORD blockSize = std::max(ReadNumber(outputType_.Get(), MF_MT_AUDIO_BLOCK_ALIGNMENT), 1u);
    const DWORD leastSize = IsAudio(outputType_.Get()) ? kAudioBufferSize / blockSize * blockSize : 1;
    ThrowIfFailed(CreateSampleWithBuffer(std::max(info.cbSize, leastSize), sample));
    return sample;
}

}  // namespace Pelora::Testing
