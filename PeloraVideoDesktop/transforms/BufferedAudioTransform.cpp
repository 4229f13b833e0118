/*
 * Holds one input sample at a time and lets a derived class turn it into one or more outputs.
 * ProcessInput stores the sample, its contiguous buffer and its time; ProcessOutput calls
 * OnProcessOutput, which reads through LockInput, stamps with StampChunk, and then either advances
 * or releases the input. Until the release, further input is refused, unless it is marked as
 * discontinuous. lock_ is held throughout, so the hooks and the protected helpers run one at a
 * time.
 */
#include "PeloraVideoDesktop/transforms/BufferedAudioTransform.h"

#include "platform/MediaTime.h"

namespace Quen {

HRESULT BufferedAudioTransform::ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) {
    std::lock_guard hold(lock_);
    return Pelora::Guard([&] {
        switch (message) {
        case MFT_MESSAGE_COMMAND_FLUSH: OnReset(); break;
        // Lasts until the next input or reset, as ProcessInput and OnReset clear it.
        case MFT_MESSAGE_COMMAND_DRAIN: isDraining_ = true; break;
        case MFT_MESSAGE_SET_D3D_MANAGER: return E_NOTIMPL;
        case MFT_MESSAGE_NOTIFY_BEGIN_STREAMING: BeginStreaming(); break;
        case MFT_MESSAGE_NOTIFY_END_STREAMING:
            OnEndStreaming();
            isStreaming_ = false;
            break;
        case MFT_MESSAGE_NOTIFY_END_OF_STREAM: OnEndOfStream(); break;
        default: break;
        }
        return S_OK;
    });
}

void BufferedAudioTransform::BeginStreaming() {
    // The flag follows the hook, so IsStreaming is still false inside a first OnBeginStreaming,
    // and stays so if the hook throws.
    OnBeginStreaming();
    isStreaming_ = true;
}

HRESULT BufferedAudioTransform::ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) {
    std::lock_guard hold(lock_);
    isDraining_ = false;
    RETURN_IF_FAILED(CheckInput(stream, sample, flags));
    // Comes before the test for a held sample: a discontinuity discards what is held, so the new
    // sample is accepted instead of refused.
    if (Pelora::ReadNumber(sample, MFSampleExtension_Discontinuity) == TRUE) OnReset();
    if (IsHoldingSample()) return MF_E_NOTACCEPTING;
    // A host need not announce that streaming begins.
    if (!isStreaming_) BeginStreaming();

    DWORD bufferCount = 0;
    RETURN_IF_FAILED(sample->GetBufferCount(&bufferCount));
    RETURN_IF_FAILED(sample->ConvertToContiguousBuffer(&inputBuffer_));
    // Held only after BeginStreaming, because an OnBeginStreaming that resets, as in AudioTbeMFT,
    // would release the sample again.
    HoldSample(sample);
    // Without a time, nextOutputTimeHns_ stays empty and StampChunk leaves the outputs unstamped.
    // Without a duration, the 0 from ReleaseInput remains, which StampChunk takes as unknown.
    if (LONGLONG timeHns = 0; SUCCEEDED(sample->GetSampleTime(&timeHns))) {
        nextOutputTimeHns_ = timeHns;
        sample->GetSampleDuration(&inputDurationHns_);
    }
    return S_OK;
}

HRESULT BufferedAudioTransform::ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs,
                                              DWORD* status) {
    if (flags != 0) return E_INVALIDARG;
    if (!outputs || !status) return E_POINTER;
    if (count != 1) return E_INVALIDARG;
    std::lock_guard hold(lock_);
    // Both start at 0, so an override sets a flag only where it has something to report.
    outputs->dwStatus = *status = 0;
    return Pelora::Guard([&] { return OnProcessOutput(*outputs); });
}

// Fails at the first missing attribute, so format may be partly filled and is to be used only on
// success.
HRESULT BufferedAudioTransform::ReadAudioFormat(IMFMediaType* type, AudioFormat& format) {
    GUID majorType = GUID_NULL;
    GUID subtype = GUID_NULL;
    RETURN_IF_FAILED(type->GetGUID(MF_MT_MAJOR_TYPE, &majorType));
    RETURN_IF_FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype));
    format.isFloat = subtype == MFAudioFormat_Float;
    RETURN_IF_FAILED(type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &format.channelCount));
    RETURN_IF_FAILED(type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &format.sampleRate));
    RETURN_IF_FAILED(type->GetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, &format.bytesPerSecond));
    RETURN_IF_FAILED(type->GetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, &format.bytesPerFrame));
    return type->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &format.bitsPerSample);
}

// The byte counts follow from the rate, as IsConsistent demands: 48000 Hz with 4-byte frames gives
// 192000 bytes per second.
HRESULT BufferedAudioTransform::CreateStereoPcmType(UINT32 sampleRate, ComPtr<IMFMediaType>& type) {
    return Pelora::CreateMediaType(MFMediaType_Audio, MFAudioFormat_PCM,
                                   {{MF_MT_AUDIO_SAMPLES_PER_SECOND, sampleRate},
                                    {MF_MT_AUDIO_BITS_PER_SAMPLE, 16},
                                    {MF_MT_AUDIO_NUM_CHANNELS, 2},
                                    {MF_MT_AUDIO_BLOCK_ALIGNMENT, kStereoPcmFrameBytes},
                                    {MF_MT_AUDIO_AVG_BYTES_PER_SECOND, sampleRate * kStereoPcmFrameBytes},
                                    {MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE}},
                                   type);
}

// Throws on failure, as LockInput does; both are meant for use within OnProcessOutput, which
// ProcessOutput runs inside Guard.
ComPtr<IMFMediaBuffer> BufferedAudioTransform::GetFirstBuffer(IMFSample* sample) {
    ComPtr<IMFMediaBuffer> buffer;
    Pelora::ThrowIfFailed(sample->GetBufferByIndex(0, &buffer));
    return buffer;
}

void BufferedAudioTransform::OnReset() {
    ReleaseInput();
    isDraining_ = false;
}

std::span<const uint8_t> BufferedAudioTransform::LockInput() {
    // The lock is kept between calls, so an input that is read in chunks is locked once. One that
    // failed is tried again.
    if (!inputLock_ || FAILED(inputLock_->Result())) inputLock_.emplace(inputBuffer_.Get());
    Pelora::ThrowIfFailed(inputLock_->Result());
    // Starts behind the bytes that earlier outputs took, so callers see just what is left.
    return inputLock_->Data().subspan(consumedBytes_);
}

void BufferedAudioTransform::AdvanceInput(size_t byteCount, MFT_OUTPUT_DATA_BUFFER& output) {
    consumedBytes_ += byteCount;
    output.dwStatus = MFT_OUTPUT_DATA_BUFFER_INCOMPLETE;
}

void BufferedAudioTransform::ReleaseInput() {
    // The lock goes before the buffer that it was made for. The rest returns to the state that
    // ProcessInput expects, above all an empty time and a duration of 0.
    inputLock_.reset();
    inputBuffer_.Reset();
    TakeHeldSample();
    consumedBytes_ = 0;
    nextOutputTimeHns_.reset();
    inputDurationHns_ = 0;
}

// At 192000 bytes per second, 3840 bytes last 200000 units of 100 ns, which is 20 ms.
int64_t BufferedAudioTransform::MeasureOutputHns(size_t byteCount) const {
    return Pelora::Rescale(static_cast<int64_t>(byteCount), Pelora::kHnsPerSecond,
                           Pelora::ReadNumber(outputType_.Get(), MF_MT_AUDIO_AVG_BYTES_PER_SECOND));
}

void BufferedAudioTransform::StampChunk(IMFSample* sample, size_t byteCount, bool isWholeInput) {
    if (!nextOutputTimeHns_) return;
    // An input that goes out whole keeps its stated duration, which avoids rounding; a part of one
    // is measured by its bytes. The time then moves on by the same amount, so the next chunk
    // starts where this one ends.
    const int64_t durationHns =
        isWholeInput && inputDurationHns_ > 0 ? inputDurationHns_ : MeasureOutputHns(byteCount);
    sample->SetSampleTime(*nextOutputTimeHns_);
    sample->SetSampleDuration(durationHns);
    *nextOutputTimeHns_ += durationHns;
}

}  // namespace Quen
