#pragma once

#include "PeloraVideoDesktop/transforms/AudioBaseMFT.h"
#include "PeloraVideoDesktop/transforms/AudioRingBuffer.h"

namespace Quen {

// Keeps the decoded audio for the host to pull, and passes silence on to the system's output.
// Every operation may be called from any thread.
class AudioGrabberMFT final : public AudioBaseMFT {
public:
    explicit AudioGrabberMFT(uint32_t hostSampleRate);

    // Audio is captured while it is enabled (at first it is) and the transform is attached to a
    // media engine (at first it is not).
    void SetCaptureEnabled(bool enabled);
    void SetAttachedToEngine(bool attached);
    // While this holds, as it does at first, GrabAudio gives silence and the audio waits.
    void SetPausedOrSeeking(bool pausedOrSeeking);

    // Writes all sampleCount floats, interleaved, and answers sampleCount; or writes none and
    // answers 0. Never allocates.
    int32_t GrabAudio(float* buffer, int32_t sampleCount, int32_t channelCount);

    // Of the input; 0 when unknown. Samples are counted over all channels.
    int32_t GetBufferedSampleCount() const;
    int32_t GetChannelCount() const;
    int32_t GetChannelMask() const;

private:
    HRESULT OnSetInputType(IMFMediaType* type) override;
    void OnReset() override;
    HRESULT OnProcessAudio(std::span<const uint8_t> input, std::span<uint8_t> output) override;
    bool IsActive() const override;

    bool IsCapturing() const { return isCaptureEnabled_ && isAttachedToEngine_; }
    bool ReadRing(std::span<float> output, uint32_t channelCount);

    AudioRingBuffer ring_;
    bool isCaptureEnabled_ = true;
    bool isAttachedToEngine_ = false;
    bool isPausedOrSeeking_ = true;
    int64_t lastGrabTimeHns_ = 0;
};

}  // namespace Quen
