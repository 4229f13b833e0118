#pragma once

#include "PeloraVideoDesktop/transforms/BufferedAudioTransform.h"

namespace Quen {

// Takes integer or float PCM at the host's sample rate and gives out as many frames, which
// OnProcessAudio fills.
class AudioBaseMFT : public BufferedAudioTransform {
protected:
    explicit AudioBaseMFT(uint32_t hostSampleRate) : hostSampleRate_(hostSampleRate) {}

    HRESULT OnSetInputType(IMFMediaType* type) override;
    // Both spans hold the same number of whole frames.
    virtual HRESULT OnProcessAudio(std::span<const uint8_t> input, std::span<uint8_t> output) = 0;
    // While this holds, a drain is answered with empty samples, which keeps the stream from ending.
    virtual bool IsActive() const { return IsHoldingSample(); }

    // All 0 without an input type.
    const AudioFormat& InputFormat() const { return inputFormat_; }

private:
    MFT_INPUT_STREAM_INFO DescribeInputStream() const override;
    MFT_OUTPUT_STREAM_INFO DescribeOutputStream() const override;
    HRESULT OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnCheckInputType(IMFMediaType* type) override;
    HRESULT OnCheckOutputType(IMFMediaType* type) override;
    void OnEndStreaming() override { OnReset(); }
    HRESULT OnProcessOutput(MFT_OUTPUT_DATA_BUFFER& output) override;

    HRESULT ConvertChunk(ComPtr<IMFSample>& sample, MFT_OUTPUT_DATA_BUFFER& output);
    HRESULT ContinueDrain(ComPtr<IMFSample>& sample);
    UINT32 OutputFrameBytes() const {
        return Pelora::ReadNumber(outputType_.Get(), MF_MT_AUDIO_BLOCK_ALIGNMENT);
    }

    const uint32_t hostSampleRate_;
    AudioFormat inputFormat_;
};

}  // namespace Quen
