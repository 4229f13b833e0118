/*
 * Diverts decoded audio into a byte ring that the host empties through GrabAudio, while the
 * pipeline receives zeros in its place. OnProcessAudio stores the bytes in the input's own format,
 * and ReadRing converts them to floats for the host's channel count when they are pulled. The
 * host's calls take lock_, which guards the flags and the time of the last grab. That time decides
 * how long leftover audio keeps the transform active.
 */
#include "PeloraVideoDesktop/transforms/AudioGrabberMFT.h"

#include <algorithm>

namespace Quen {
namespace {

constexpr size_t kRingCapacityBytes = size_t{48'000} * 4'096;
// A host that has not pulled for this long is not waited for at the end of the stream.
constexpr int64_t kGrabTimeoutHns = 1'001'000;

}  // namespace

AudioGrabberMFT::AudioGrabberMFT(uint32_t hostSampleRate)
    : AudioBaseMFT(hostSampleRate), ring_(kRingCapacityBytes) {}

void AudioGrabberMFT::SetCaptureEnabled(bool enabled) {
    std::lock_guard hold(lock_);
    isCaptureEnabled_ = enabled;
}

void AudioGrabberMFT::SetAttachedToEngine(bool attached) {
    std::lock_guard hold(lock_);
    isAttachedToEngine_ = attached;
}

void AudioGrabberMFT::SetPausedOrSeeking(bool pausedOrSeeking) {
    std::lock_guard hold(lock_);
    isPausedOrSeeking_ = pausedOrSeeking;
}

int32_t AudioGrabberMFT::GrabAudio(float* buffer, int32_t sampleCount, int32_t channelCount) {
    if (!buffer || sampleCount < 1 || channelCount < 1) return 0;
    const std::span output(buffer, static_cast<size_t>(sampleCount));
    std::lock_guard hold(lock_);
    if (!IsCapturing() || !IsStreaming()) return 0;
    // Noted even when the pull then yields silence or nothing, since it shows that the host is
    // still there.
    lastGrabTimeHns_ = MFGetSystemTime();
    if (!isPausedOrSeeking_) return ReadRing(output, static_cast<uint32_t>(channelCount)) ? sampleCount : 0;
    std::ranges::fill(output, 0.0f);
    return sampleCount;
}

int32_t AudioGrabberMFT::GetBufferedSampleCount() const {
    std::lock_guard hold(lock_);
    const uint32_t sampleBytes = InputFormat().BytesPerSample();
    // 4096 bytes of 16-bit input count as 2048 samples, which is 1024 frames in stereo.
    return IsCapturing() && sampleBytes != 0 ? static_cast<int32_t>(ring_.FillLevel() / sampleBytes) : 0;
}

int32_t AudioGrabberMFT::GetChannelCount() const {
    std::lock_guard hold(lock_);
    return static_cast<int32_t>(InputFormat().channelCount);
}

int32_t AudioGrabberMFT::GetChannelMask() const {
    std::lock_guard hold(lock_);
    return static_cast<int32_t>(Pelora::ReadNumber(inputType_.Get(), MF_MT_AUDIO_CHANNEL_MASK));
}

HRESULT AudioGrabberMFT::OnSetInputType(IMFMediaType* type) {
    // Copied before the base class handles the new type, because the comparison below needs the
    // old values.
    const AudioFormat previous = InputFormat();
    RETURN_IF_FAILED(AudioBaseMFT::OnSetInputType(type));
    // Bytes of the old format would be read as full-scale noise.
    if (InputFormat() != previous) ring_.Reset();
    return S_OK;
}

void AudioGrabberMFT::OnReset() {
    AudioBaseMFT::OnReset();
    ring_.Reset();
    // Starts the timeout afresh, so audio that arrives after a reset is not judged by a grab from
    // before it.
    lastGrabTimeHns_ = MFGetSystemTime();
}

HRESULT AudioGrabberMFT::OnProcessAudio(std::span<const uint8_t> input, std::span<uint8_t> output) {
    // A full ring means that nobody pulls: a gap is better than stale audio.
    if (IsCapturing() && ring_.Write(input) != input.size()) ring_.Reset();
    std::ranges::fill(output, uint8_t{0});
    return S_OK;
}

// Leftover bytes count only while the host keeps pulling. MFGetSystemTime works in units of 100
// ns, so the limit is 100.1 ms.
bool AudioGrabberMFT::IsActive() const {
    return AudioBaseMFT::IsActive() ||
           (ring_.FillLevel() > 0 && MFGetSystemTime() - lastGrabTimeHns_ < kGrabTimeoutHns);
}

bool AudioGrabberMFT::ReadRing(std::span<float> output, uint32_t channelCount) {
    const AudioFormat& format = InputFormat();
    if (format.bytesPerFrame == 0) return false;
    // Whole frames only: 1024 floats for 2 channels ask for 512 frames, or 2048 bytes if the input
    // is 16-bit stereo.
    size_t length = output.size() / channelCount * format.bytesPerFrame;
    // While draining, a short or even empty remainder is accepted, and ConvertToFloats pads it
    // with zeros. Otherwise a shortage gives false, and the bytes stay for a later pull.
    if (IsDraining()) length = std::min(length, ring_.FillLevel());
    const uint8_t* bytes = ring_.Peek(length);
    if (!bytes) return false;
    ConvertToFloats(format, {bytes, length}, channelCount, output);
    return ring_.Consume(length);
}

}  // namespace Quen
