/*
 * Turns the held input sample into output in one of two ways, chosen when the input type is set.
 * PCM may take several ProcessOutput calls, as CopyPcm copies what fits and the base class
 * remembers the position. Opus takes one: ReplaceOpus hands the packet to the derived class and
 * emits zeros of matching length. The output type follows from the input type, and is created
 * along with it where none is set.
 */
#include "PeloraVideoDesktop/transforms/AudioTbeBaseMFT.h"

#include <algorithm>

namespace Quen {
namespace {

using Pelora::ReadNumber;

HRESULT CreatePartialType(const GUID& subtype, ComPtr<IMFMediaType>& type) {
    return Pelora::CreateMediaType(
        MFMediaType_Audio, subtype,
        {{MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE}, {MF_MT_COMPRESSED, subtype == MFAudioFormat_Opus}}, type);
}

}  // namespace

HRESULT AudioTbeBaseMFT::GetInputStatus(DWORD stream, DWORD* flags) {
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(BufferedAudioTransform::GetInputStatus(stream, flags));
    // The derived class can hold back Opus, because each packet is handed on to it; PCM never
    // reaches it.
    if (!isInputPcm_ && !CanAcceptInput()) *flags = 0;
    return S_OK;
}

MFT_OUTPUT_STREAM_INFO AudioTbeBaseMFT::DescribeOutputStream() const {
    MFT_OUTPUT_STREAM_INFO info = {MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE};
    if (!outputType_) return info;
    // Rounded up, so 22050 Hz gives 5513 frames. An Opus packet lasts at most 120 ms, so a quarter
    // of a second has room for its silence, which ReplaceOpus would otherwise cut short. PCM can
    // be split over several outputs, so one frame is enough there.
    const UINT32 framesInQuarterSecond =
        (ReadNumber(outputType_.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND) + 3) / 4;
    info.cbSize = ReadNumber(outputType_.Get(), MF_MT_AUDIO_BLOCK_ALIGNMENT) *
                  (isInputPcm_ ? 1 : framesInQuarterSecond);
    info.cbAlignment = 1;
    return info;
}

HRESULT AudioTbeBaseMFT::OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    if (index > 1) return MF_E_NO_MORE_TYPES;
    if (!inputType_) return CreatePartialType(index == 0 ? MFAudioFormat_Opus : MFAudioFormat_PCM, type);
    type = inputType_;
    return S_OK;
}

// Once the input is known the offer is complete: a pipeline sets it as it is, filling in nothing.
HRESULT AudioTbeBaseMFT::OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    if (index != 0) return MF_E_NO_MORE_TYPES;
    if (!inputType_) return CreatePartialType(MFAudioFormat_PCM, type);
    return CreateOutputTypeForInput(type);
}

HRESULT AudioTbeBaseMFT::OnCheckInputType(IMFMediaType* type) {
    GUID subtype = GUID_NULL;
    UINT32 channelCount = 0;
    RETURN_IF_FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype));
    // The value is not used; the call makes a type without a channel count fail.
    RETURN_IF_FAILED(type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channelCount));
    return subtype == MFAudioFormat_Opus || subtype == MFAudioFormat_PCM ? S_OK : MF_E_INVALIDMEDIATYPE;
}

HRESULT AudioTbeBaseMFT::OnCheckOutputType(IMFMediaType* type) {
    AudioFormat format;
    RETURN_IF_FAILED(ReadAudioFormat(type, format));
    // PCM bytes are copied without resampling, so the rates must agree. The output for Opus is
    // 16-bit silence. The byte counts must be consistent because buffer sizes and durations are
    // worked out from them.
    const bool suitsInput =
        isInputPcm_
            ? !inputType_ || format.sampleRate == ReadNumber(inputType_.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND)
            : format.bitsPerSample == 16;
    return suitsInput && format.IsConsistent() ? S_OK : MF_E_INVALIDMEDIATYPE;
}

// The type stays set when no engine can be made for it; its packets then give no output.
HRESULT AudioTbeBaseMFT::OnSetInputType(IMFMediaType* type) {
    inputType_ = type;
    if (!type) return S_OK;
    // This order matters: EnsureOutputType builds the output type from isInputPcm_ and, for Opus,
    // from the engine's sample rate. An engine failure is reported only afterwards, so that an
    // output type exists even then.
    isInputPcm_ = SUCCEEDED(Pelora::CheckSubtype(type, MFAudioFormat_PCM));
    const HRESULT engineResult = isInputPcm_ ? S_OK : CreateEngine(type);
    RETURN_IF_FAILED(EnsureOutputType());
    return engineResult;
}

// Clearing the output type while an input type is set brings a derived one back at once.
HRESULT AudioTbeBaseMFT::OnSetOutputType(IMFMediaType* type) {
    outputType_ = type;
    return EnsureOutputType();
}

HRESULT AudioTbeBaseMFT::OnGetCurrentType(IMFMediaType* current, ComPtr<IMFMediaType>& type) {
    type = current;
    return S_OK;
}

HRESULT AudioTbeBaseMFT::EnsureOutputType() {
    if (!inputType_ || outputType_) return S_OK;
    return CreateOutputTypeForInput(outputType_);
}

HRESULT AudioTbeBaseMFT::CreateOutputTypeForInput(ComPtr<IMFMediaType>& type) const {
    if (isInputPcm_) return Pelora::CopyMediaType(inputType_.Get(), type);
    ComPtr<IMFMediaType> stereo;
    // Asks the derived class for the rate, which may depend on the engine, so the type differs
    // before and after CreateEngine.
    RETURN_IF_FAILED(CreateStereoPcmType(GetOutputSampleRate(), stereo));
    RETURN_IF_FAILED(Pelora::SetNumbers(stereo.Get(), {{MF_MT_COMPRESSED, FALSE},
                                                       {MF_MT_AUDIO_PREFER_WAVEFORMATEX, TRUE},
                                                       {MF_MT_FIXED_SIZE_SAMPLES, TRUE}}));
    type = stereo;
    return S_OK;
}

HRESULT AudioTbeBaseMFT::OnProcessOutput(MFT_OUTPUT_DATA_BUFFER& output) {
    if (!output.pSample) return E_INVALIDARG;
    if (!IsHoldingSample()) return MF_E_TRANSFORM_NEED_MORE_INPUT;
    const Pelora::MediaBufferLock destination(GetFirstBuffer(output.pSample).Get());
    RETURN_IF_FAILED(destination.Result());
    return isInputPcm_ ? CopyPcm(destination, output) : ReplaceOpus(destination, output);
}

HRESULT AudioTbeBaseMFT::CopyPcm(const Pelora::MediaBufferLock& destination, MFT_OUTPUT_DATA_BUFFER& output) {
    const std::span<const uint8_t> input = LockInput();
    // A 4096-byte input with 1024-byte output buffers takes four calls. The first three end in
    // AdvanceInput, which flags the output as incomplete so that the host calls again, and the
    // fourth releases the input.
    const size_t length = std::min(input.size(), destination.Capacity().size());
    std::ranges::copy(input.first(length), destination.Capacity().begin());
    RETURN_IF_FAILED(destination.Buffer()->SetCurrentLength(static_cast<DWORD>(length)));
    // Stamped before ReleaseInput, which clears the time that the stamp is taken from. The input's
    // own duration applies only if this one chunk carries all of it.
    StampChunk(output.pSample, length, IsInputUntouched() && length == input.size());
    if (length < input.size())
        AdvanceInput(length, output);
    else
        ReleaseInput();
    return S_OK;
}

HRESULT AudioTbeBaseMFT::ReplaceOpus(const Pelora::MediaBufferLock& destination,
                                     MFT_OUTPUT_DATA_BUFFER& output) {
    // Stays 0 when ProcessAudio succeeds without playing the packet, which leads to the branch
    // without a sample below.
    size_t sampleCount = 0;
    RETURN_IF_FAILED(ProcessAudio(LockInput(), sampleCount));
    // Rounded down to whole stereo frames, so that a cut never leaves half a frame: with 4-byte
    // frames, 4098 bytes give room for 4096.
    const size_t room = destination.Capacity().size() / kStereoPcmFrameBytes * kStereoPcmFrameBytes;
    const size_t length = std::min(OutputBytesForSamples(sampleCount), room);
    std::ranges::fill(destination.Capacity().first(length), uint8_t{0});
    if (sampleCount > 0) {
        // Passed as the whole input, so the packet's own duration is used where it is known, even
        // if the silence was cut to fit the buffer.
        StampChunk(output.pSample, length, true);
    } else {
        output.pSample->SetSampleDuration(0);
        output.dwStatus = MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE;
    }
    // Also a packet that gave nothing: it would give nothing again, and the stream would stand still.
    ReleaseInput();
    return destination.Buffer()->SetCurrentLength(static_cast<DWORD>(length));
}

}  // namespace Quen
