#pragma once

#include "PeloraVideoDesktop/transforms/BufferedAudioTransform.h"

namespace Quen {

// The pipeline's side of the spatial-audio transform: PCM is copied through, and each Opus packet
// goes to ProcessAudio and is replaced by silence of its length, which keeps the pipeline's timing.
// The caller supplies the output samples.
class AudioTbeBaseMFT : public BufferedAudioTransform {
public:
    STDMETHODIMP GetInputStatus(DWORD stream, DWORD* flags) override;

protected:
    // Gets ready for the stream that the Opus input type describes.
    virtual HRESULT CreateEngine(IMFMediaType* type) = 0;
    virtual UINT32 GetOutputSampleRate() const = 0;
    virtual bool CanAcceptInput() const = 0;
    virtual HRESULT ProcessAudio(std::span<const uint8_t> packet, size_t& sampleCount) = 0;
    virtual size_t OutputBytesForSamples(size_t sampleCount) const = 0;

private:
    MFT_INPUT_STREAM_INFO DescribeInputStream() const override { return {}; }
    MFT_OUTPUT_STREAM_INFO DescribeOutputStream() const override;
    HRESULT OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) override;
    HRESULT OnCheckInputType(IMFMediaType* type) override;
    HRESULT OnCheckOutputType(IMFMediaType* type) override;
    HRESULT OnSetInputType(IMFMediaType* type) override;
    HRESULT OnSetOutputType(IMFMediaType* type) override;
    HRESULT OnGetCurrentType(IMFMediaType* current, ComPtr<IMFMediaType>& type) override;
    HRESULT OnProcessOutput(MFT_OUTPUT_DATA_BUFFER& output) override;

    HRESULT EnsureOutputType();
    // The input type is set.
    HRESULT CreateOutputTypeForInput(ComPtr<IMFMediaType>& type) const;
    HRESULT CopyPcm(const Pelora::MediaBufferLock& destination, MFT_OUTPUT_DATA_BUFFER& output);
    HRESULT ReplaceOpus(const Pelora::MediaBufferLock& destination, MFT_OUTPUT_DATA_BUFFER& output);

    bool isInputPcm_ = false;
};

}  // namespace Quen
