#pragma once

#include "PeloraVideoDesktop/transforms/AudioFormat.h"
#include "PeloraVideoDesktop/transforms/SingleStreamTransform.h"

namespace Quen {

// An audio transform that keeps one input sample and works through its bytes, in as many output
// samples as that takes.
class BufferedAudioTransform : public Pelora::ComObject<SingleStreamTransform> {
public:
    STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override;
    STDMETHODIMP ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) override;
    STDMETHODIMP ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs,
                               DWORD* status) override;

protected:
    static constexpr UINT32 kStereoPcmFrameBytes = 4;

    // Fails with the error of the first attribute that cannot be read.
    static HRESULT ReadAudioFormat(IMFMediaType* type, AudioFormat& format);
    // 16 bits and two channels.
    static HRESULT CreateStereoPcmType(UINT32 sampleRate, ComPtr<IMFMediaType>& type);
    static ComPtr<IMFMediaBuffer> GetFirstBuffer(IMFSample* sample);

    // Drops the held input. A flush and a discontinuity both come here.
    virtual void OnReset();
    virtual void OnBeginStreaming() {}
    virtual void OnEndStreaming() {}
    virtual void OnEndOfStream() {}
    // Called whether or not input is held.
    virtual HRESULT OnProcessOutput(MFT_OUTPUT_DATA_BUFFER& output) = 0;

    bool IsStreaming() const { return isStreaming_; }
    // A drain was asked for and no input has come since.
    bool IsDraining() const { return isDraining_; }

    // What is left of the held input. Throws when its buffer cannot be locked.
    std::span<const uint8_t> LockInput();
    bool IsInputUntouched() const { return consumedBytes_ == 0; }
    // Moves on in the held input and tells the caller that more output follows.
    void AdvanceInput(size_t byteCount, MFT_OUTPUT_DATA_BUFFER& output);
    void ReleaseInput();

    // Output made of the whole input keeps the input's duration, when it came with one; a piece of it
    // lasts as long as its own bytes, and the next piece starts where it ends. Does nothing when the held
    // input came without a time.
    void StampChunk(IMFSample* sample, size_t byteCount, bool isWholeInput);

private:
    int64_t MeasureOutputHns(size_t byteCount) const;
    void BeginStreaming();

    ComPtr<IMFMediaBuffer> inputBuffer_;
    std::optional<Pelora::MediaBufferLock> inputLock_;
    size_t consumedBytes_ = 0;
    std::optional<int64_t> nextOutputTimeHns_;
    int64_t inputDurationHns_ = 0;
    bool isStreaming_ = false;
    bool isDraining_ = false;
};

}  // namespace Quen
