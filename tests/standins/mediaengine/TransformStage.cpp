#include "tests/standins/mediaengine/TransformStage.h"

#include "tests/standins/mediaengine/MediaSourceFeed.h"
#include "tests/standins/mediaengine/Misuse.h"

namespace Pelora::Testing {
namespace {

// Audio transforms state only the least that they need.
constexpr DWORD kAudioBufferSize = 96 * 1024;

}  // namespace

bool UnlockIfAsynchronous(IMFTransform* transform) {
    ComPtr<IMFAttributes> attributes;
    if (FAILED(transform->GetAttributes(&attributes)) || !ReadNumber(attributes.Get(), MF_TRANSFORM_ASYNC))
        return false;
    ThrowIfFailed(attributes->SetUINT32(MF_TRANSFORM_ASYNC_UNLOCK, TRUE));
    return true;
}

TransformStage::TransformStage(ComPtr<IMFTransform> transform) : transform_(std::move(transform)) {
    ThrowIfFailed(transform_->GetOutputCurrentType(0, &outputType_));
    if (!UnlockIfAsynchronous(transform_.Get())) return;
    events_ = QueryAs<IMFMediaEventGenerator>(transform_);
    RequireProperUse(events_ && QueryAs<IMFShutdown>(transform_),
                     "an asynchronous transform lacks its events or its shutdown");
}

// The system's own transforms answer some notifications with "not implemented".
void TransformStage::Begin() {
    for (const auto message : {MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, MFT_MESSAGE_NOTIFY_START_OF_STREAM}) {
        const HRESULT result = transform_->ProcessMessage(message, 0);
        if (result != E_NOTIMPL) ThrowIfFailed(result);
    }
}

void TransformStage::End() {
    transform_->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
    // A flush voids the requests and offers made before it.
    for (ComPtr<IMFMediaEvent> stale;
         events_ && SUCCEEDED(events_->GetEvent(MF_EVENT_FLAG_NO_WAIT, &stale));) {
    }
    transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0);
    outputs_.clear();
    phase_ = Phase::Streaming;
    inputsWanted_ = outputsOffered_ = 0;
}

Pulled TransformStage::Pull(const Upstream& upstream) {
    if (outputs_.empty()) events_ ? RunAsynchronously(upstream) : RunSynchronously(upstream);
    if (outputs_.empty()) return {.isEnd = phase_ == Phase::Drained && outputsOffered_ == 0};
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
        if (type == METransformNeedInput) ++inputsWanted_;
        if (type == METransformHaveOutput) {
            RequireProperUse(phase_ != Phase::Drained, "a transform offered output after its drain");
            ++outputsOffered_;
        }
        if (type == METransformDrainComplete && phase_ == Phase::Draining) phase_ = Phase::Drained;
    }
    while (inputsWanted_ > 0 && phase_ == Phase::Streaming && Feed(upstream)) --inputsWanted_;
    if (outputsOffered_ > 0) {
        --outputsOffered_;
        RequireProperUse(TakeOutput(), "a transform offered output that it did not have");
    }
}

bool TransformStage::Feed(const Upstream& upstream) {
    const Pulled input = upstream();
    if (input.sample) {
        const HRESULT result = transform_->ProcessInput(0, input.sample.Get(), 0);
        RequireProperUse(result != MF_E_NOTACCEPTING, "a transform refused the input that it asked for");
        ThrowIfFailed(result);
    } else if (input.isEnd) {
        transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_END_OF_STREAM, 0);
        ThrowIfFailed(transform_->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0));
        phase_ = Phase::Draining;
    }
    return input.sample != nullptr;
}

bool TransformStage::TakeOutput() {
    ComPtr<IMFSample> sample = AllocateOutput();
    MFT_OUTPUT_DATA_BUFFER output{.pSample = sample.Get()};
    DWORD status = 0;
    const HRESULT result = transform_->ProcessOutput(0, 1, &output, &status);
    if (output.pEvents) output.pEvents->Release();
    if (!sample) *sample.GetAddressOf() = output.pSample;
    if (result == MF_E_TRANSFORM_NEED_MORE_INPUT) return false;
    if (result == MF_E_TRANSFORM_STREAM_CHANGE) {
        ThrowIfFailed(transform_->GetOutputAvailableType(0, 0, &outputType_));
        ThrowIfFailed(transform_->SetOutputType(0, outputType_.Get(), 0));
        return true;
    }
    ThrowIfFailed(result);
    const bool hasSample =
        (output.dwStatus & MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE) != MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE;
    if (sample && hasSample) outputs_.push_back({sample, outputType_});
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
