/*
 * Negotiates the audio formats and turns held input into output samples, leaving the conversion
 * itself to OnProcessAudio. OnProcessOutput converts as much of the held input as the output
 * buffer takes, and the rest stays for the next call. With no input held it either asks for more
 * or carries on a drain. Input and output must both be at the host's sample rate, since nothing
 * here resamples.
 */
#include "PeloraVideoDesktop/transforms/AudioBaseMFT.h"

#include <algorithm>

namespace Quen {

HRESULT AudioBaseMFT::OnSetInputType(IMFMediaType* type) {
    AudioFormat format;
    if (type) RETURN_IF_FAILED(ReadAudioFormat(type, format));
    // Stored only after the type has been read, so an unreadable type leaves the former one in
    // force. A null type clears both fields, which sets the format to all zeros.
    inputFormat_ = format;
    inputType_ = type;
    return S_OK;
}

MFT_INPUT_STREAM_INFO AudioBaseMFT::DescribeInputStream() const {
    return {.dwFlags = MFT_INPUT_STREAM_WHOLE_SAMPLES | MFT_INPUT_STREAM_FIXED_SAMPLE_SIZE |
                       MFT_INPUT_STREAM_PROCESSES_IN_PLACE,
            .cbSize = inputFormat_.bytesPerFrame};
}

MFT_OUTPUT_STREAM_INFO AudioBaseMFT::DescribeOutputStream() const {
    return {.dwFlags = MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE |
                       MFT_OUTPUT_STREAM_PROVIDES_SAMPLES,
            .cbSize = OutputFrameBytes()};
}

HRESULT AudioBaseMFT::OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    if (index > 1) return MF_E_NO_MORE_TYPES;
    return Pelora::CreateMediaType(MFMediaType_Audio, index == 0 ? MFAudioFormat_PCM : MFAudioFormat_Float,
                                   {{MF_MT_AUDIO_SAMPLES_PER_SECOND, hostSampleRate_}}, type);
}

HRESULT AudioBaseMFT::OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    return index == 0 ? CreateStereoPcmType(hostSampleRate_, type) : MF_E_NO_MORE_TYPES;
}

HRESULT AudioBaseMFT::OnCheckInputType(IMFMediaType* type) {
    AudioFormat format;
    RETURN_IF_FAILED(ReadAudioFormat(type, format));
    RETURN_IF_FAILED(type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio));
    // Anything that is not float must be integer PCM, which keeps compressed audio out.
    if (!format.isFloat && FAILED(Pelora::CheckSubtype(type, MFAudioFormat_PCM))) return E_FAIL;
    const uint32_t bits = format.bitsPerSample;
    const bool isUsable = (bits == 16 || bits == 24 || bits == 32) && format.sampleRate == hostSampleRate_;
    return isUsable && format.IsConsistent() ? S_OK : MF_E_INVALIDMEDIATYPE;
}

HRESULT AudioBaseMFT::OnCheckOutputType(IMFMediaType* type) {
    AudioFormat format;
    RETURN_IF_FAILED(ReadAudioFormat(type, format));
    if (format.sampleRate != hostSampleRate_) return MF_E_INVALIDMEDIATYPE;
    return type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
}

HRESULT AudioBaseMFT::OnProcessOutput(MFT_OUTPUT_DATA_BUFFER& output) {
    ComPtr<IMFSample> sample = output.pSample;
    RETURN_IF_FAILED(IsHoldingSample() ? ConvertChunk(sample, output) : ContinueDrain(sample));
    // A sample made here is handed over with its reference, which the caller must release. A
    // sample that the caller supplied stays in place, and only the extra reference taken above is
    // dropped.
    if (!output.pSample) output.pSample = sample.Detach();
    return S_OK;
}

// Makes the sample when the caller gave none.
HRESULT AudioBaseMFT::ConvertChunk(ComPtr<IMFSample>& sample, MFT_OUTPUT_DATA_BUFFER& output) {
    const size_t inputFrameBytes = inputFormat_.bytesPerFrame;
    const size_t outputFrameBytes = OutputFrameBytes();
    // A frame size is 0 while a type is missing, and both sizes are used as divisors below.
    if (inputFrameBytes == 0 || outputFrameBytes == 0) return E_UNEXPECTED;
    const std::span<const uint8_t> input = LockInput();
    const size_t framesLeft = input.size() / inputFrameBytes;
    if (!sample) {
        // Sized for all the remaining frames, but a buffer length is a DWORD, so the product is
        // capped.
        const size_t capacity = std::min<size_t>(framesLeft * outputFrameBytes, MAXDWORD);
        RETURN_IF_FAILED(Pelora::CreateSampleWithBuffer(static_cast<DWORD>(capacity), sample));
    }

    const Pelora::MediaBufferLock destination(GetFirstBuffer(sample.Get()).Get());
    RETURN_IF_FAILED(destination.Result());
    // Works in whole frames. With 1024 frames of 8 bytes held, output frames of 4 bytes and a
    // buffer of 2048 bytes, 512 frames are converted: 4096 bytes are read and 2048 written.
    const size_t frameCount = std::min(framesLeft, destination.Capacity().size() / outputFrameBytes);
    const std::span<uint8_t> chunk = destination.Capacity().first(frameCount * outputFrameBytes);
    // A failure returns before the input is advanced or released, so the held sample is not
    // consumed.
    RETURN_IF_FAILED(OnProcessAudio(input.first(frameCount * inputFrameBytes), chunk));
    RETURN_IF_FAILED(destination.Buffer()->SetCurrentLength(static_cast<DWORD>(chunk.size())));
    // The last argument is true only when this one chunk covers the entire input sample.
    StampChunk(sample.Get(), chunk.size(), IsInputUntouched() && frameCount == framesLeft);

    if (frameCount < framesLeft)
        AdvanceInput(frameCount * inputFrameBytes, output);
    else
        ReleaseInput();
    return S_OK;
}

HRESULT AudioBaseMFT::ContinueDrain(ComPtr<IMFSample>& sample) {
    if (!IsDraining()) return MF_E_TRANSFORM_NEED_MORE_INPUT;
    // No sample is held at this point, so the base IsActive is false and the drain ends at once.
    // Only an override can prolong it. Asking for more input is how a transform reports that its
    // drain is complete.
    if (!IsActive()) {
        OnReset();
        return MF_E_TRANSFORM_NEED_MORE_INPUT;
    }
    // A length of 0 marks the caller's buffer as empty, whatever it held before.
    if (sample) return GetFirstBuffer(sample.Get())->SetCurrentLength(0);
    return Pelora::CreateSampleWithBuffer(OutputFrameBytes(), sample);
}

}  // namespace Quen
