/*
 * Builds the chain of transforms that the media engine runs sound and pictures through, and passes
 * later settings on to them. InsertEffects picks the transforms from options_, so an option
 * decides what is made only if it is set before that call. Setters called afterwards reach just
 * the transforms that exist, and several also store their values for the next open. Where a
 * transform is absent, setters skip it and getters return a fallback. The audio getters go through
 * GetCapture, which takes captureLock_ rather than the player lock.
 */
#include "PeloraVideoDesktop/players/mediaengine/MediaEngineBase.h"
#include "PeloraVideoDesktop/transforms/Audio360Library.h"

#include <wmcodecdsp.h>

namespace Quen::Win8MediaFoundationEngine {

using namespace Pelora;

// An effect that cannot be made or inserted is left out, and the media opens without it.
void MediaEngineBase::InsertEffects(const wchar_t* path) {
    // The insert helpers use extendedEngine_ without checking it, so this test covers them all.
    if (!extendedEngine_) return;
    const AudioOutputMode mode = options_.audioOutputMode;
    if (options_.isDelayEnabled) CreateAudioDelayTransform(path);
    // The tests run left to right, so the library is loaded only when both the mode and the option
    // ask for it.
    if (mode == AudioOutputMode::Audio360 && options_.audio360 && LoadAudio360Library()) InsertSpatialAudio();
    if (mode == AudioOutputMode::Captured) InsertCapture();
    InsertVideoEffects();
}

// True only when the engine accepted the transform. A manual delay is set before insertion, for
// example 0.25 seconds as 2,500,000 units of 100 ns; an automatic one is left for other code to
// set.
bool MediaEngineBase::CreateAudioDelayTransform(const wchar_t*) {
    effects_.delay = MakeCom<AudioTransforms::AudioDelayMFT>();
    if (!effects_.delay) return false;
    if (!options_.isDelayAutomatic) SetAudioDelay(ConvertSecondsToHns(options_.delaySeconds));
    return extendedEngine_->InsertAudioEffect(effects_.delay->AsUnknown(), FALSE) == S_OK;
}

void MediaEngineBase::InsertSpatialAudio() {
    effects_.spatialAudio = MakeCom<AudioTbeMFT>();
    if (!effects_.spatialAudio) return;
    extendedEngine_->InsertAudioEffect(effects_.spatialAudio->AsUnknown(), FALSE);
    ComPtr<IUnknown> resampler;
    // The resampler is inserted after the spatialiser, where it can convert the sample rate or
    // format of that transform's output. If it cannot be created, the spatialiser stays inserted.
    if (SUCCEEDED(CoCreateInstance(CLSID_CResamplerMediaObject, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(resampler.GetAddressOf())))) {
        extendedEngine_->InsertAudioEffect(resampler.Get(), FALSE);
    }
}

void MediaEngineBase::InsertCapture() {
    const auto capture = MakeCom<AudioGrabberMFT>(options_.hostSampleRate);
    if (!capture) return;
    extendedEngine_->InsertAudioEffect(capture->AsUnknown(), FALSE);
    capture->SetAttachedToEngine(true);
    // Stored last, so that GetCapture on the audio thread cannot hand out a grabber that is not
    // yet marked as attached. The lock covers just this store, not the calls into the engine.
    std::lock_guard hold(captureLock_);
    effects_.capture = capture;
}

void MediaEngineBase::InsertVideoEffects() {
    // Skips an effect that was not made, and drops one that the engine refuses, so that a null
    // pointer means "not in use" to the other methods.
    const auto insert = [this](auto& effect, BOOL isOptional) {
        if (effect && FAILED(extendedEngine_->InsertVideoEffect(effect->AsUnknown(), isOptional)))
            effect.Reset();
    };
    if (options_.stereoDetection) effects_.stereo = MakeCom<VideoTransforms::StripStereoMFT>();
    // TRUE lets the engine play on without this effect if it cannot use it. The decoder below is
    // passed FALSE, which makes it required.
    insert(effects_.stereo, TRUE);
    if (options_.hapAndNotchLC) effects_.decoder = MakeCom<VideoTransforms::HapDecoderMFT>();
    // Gives the new decoder the stored hints before the engine gets it; storing the same values
    // again changes nothing.
    SetDecoderHints(options_.decodeThreadCount, options_.queuedFrameLimit);
    insert(effects_.decoder, FALSE);
}

void MediaEngineBase::SetAudioDelayEnabled(bool enabled, bool automatic, double seconds) {
    options_.isDelayEnabled = enabled;
    options_.isDelayAutomatic = automatic;
    options_.delaySeconds = seconds;
    // The transform is made on opening and only if the delay was enabled by then, so enabling it
    // later waits in options_ for the next open.
    if (!effects_.delay) return;
    effects_.delay->SetEnabled(enabled);
    if (!automatic) SetAudioDelay(ConvertSecondsToHns(seconds));
}

void MediaEngineBase::SetAudioOutput(AudioOutputMode mode, int32_t hostSampleRate) {
    std::lock_guard hold(lock_);
    // A mode outside the range from System to None leaves the stored one as it was.
    if (mode >= AudioOutputMode::System && mode <= AudioOutputMode::None) options_.audioOutputMode = mode;
    // Switches a grabber that is already inserted. Without one, a change to Captured takes effect
    // when InsertEffects next runs.
    if (effects_.capture) effects_.capture->SetCaptureEnabled(mode == AudioOutputMode::Captured);
    // Zero or less keeps the earlier rate. A grabber takes its rate when it is made, so a new
    // value does not reach the present one.
    if (hostSampleRate > 0) options_.hostSampleRate = hostSampleRate;
}

void MediaEngineBase::SetAudioOutputDeviceName(const wchar_t* name) {
    options_.audioOutputDeviceName = name ? name : L"";
}

// Reports a pause and a seek to the grabber as one state. Relies on engine_ being set whenever
// there is a grabber.
void MediaEngineBase::UpdateAudioGrabberState() {
    if (options_.audioOutputMode != AudioOutputMode::Captured || !effects_.capture) return;
    effects_.capture->SetPausedOrSeeking(engine_->IsPaused() || engine_->IsSeeking());
}

ComPtr<AudioGrabberMFT> MediaEngineBase::GetCapture() {
    // Both pointers are copied under the lock, and the copies keep the objects alive if the
    // members are reset meanwhile. HasAudio is asked after unlocking, so the lock is not held
    // during a call into the engine.
    std::unique_lock hold(captureLock_);
    const ComPtr<AudioGrabberMFT> capture = effects_.capture;
    const ComPtr<IMFMediaEngine> engine = engine_;
    hold.unlock();
    return capture && engine->HasAudio() ? capture : nullptr;
}

int32_t MediaEngineBase::GrabAudio(float* buffer, int32_t sampleCount, int32_t channelCount) {
    const auto capture = GetCapture();
    return capture ? capture->GrabAudio(buffer, sampleCount, channelCount) : 0;
}

int32_t MediaEngineBase::GetAudioBufferedSampleCount() {
    const auto capture = GetCapture();
    return capture ? capture->GetBufferedSampleCount() : 0;
}

int32_t MediaEngineBase::GetAudioChannelCount() {
    const auto capture = GetCapture();
    // No capture is -1 here, while the other audio getters return 0 for it.
    return capture ? capture->GetChannelCount() : -1;
}

int32_t MediaEngineBase::GetAudioChannelMask() {
    const auto capture = GetCapture();
    return capture ? capture->GetChannelMask() : 0;
}

// The mode can change after the spatialiser was inserted, so its presence alone does not make it
// the output. The pointer is borrowed from effects_.
AudioTbeMFT* MediaEngineBase::GetSpatialOutput() const {
    return options_.audioOutputMode == AudioOutputMode::Audio360 ? effects_.spatialAudio.Get() : nullptr;
}

void MediaEngineBase::SetAudioChannelMode(int32_t mode) {
    if (AudioTbeMFT* spatial = GetSpatialOutput())
        spatial->SetChannelMapIfUnknown(static_cast<Audio360::ChannelMap>(mode));
}

void MediaEngineBase::SetHeadOrientation(float x, float y, float z, float w) {
    if (effects_.spatialAudio) effects_.spatialAudio->SetHeadOrientation(x, y, z, w);
}

void MediaEngineBase::SetAudioFocusEnabled(bool enabled) {
    if (effects_.spatialAudio) effects_.spatialAudio->SetFocusEnabled(enabled);
}

void MediaEngineBase::SetAudioFocusProps(float offFocusLevel, float focusWidth) {
    if (effects_.spatialAudio) effects_.spatialAudio->SetFocusProps(offFocusLevel, focusWidth);
}

void MediaEngineBase::SetAudioFocusRotation(float x, float y, float z, float w) {
    if (effects_.spatialAudio) effects_.spatialAudio->SetFocusRotation(x, y, z, w);
}

StereoPacking MediaEngineBase::GetStereoPacking() {
    // Without the stereo transform this stays empty, which equals none of the formats below and so
    // ends as NotReported. A base view means the transform did report, and found no packing.
    const std::optional<UINT32> format =
        effects_.stereo ? effects_.stereo->GetInputStereoFormat() : std::nullopt;
    if (format == MFVideo3DSampleFormat_BaseView) return StereoPacking::None;
    if (format == MFVideo3DSampleFormat_Packed_LeftRight) return StereoPacking::LeftRight;
    if (format == MFVideo3DSampleFormat_Packed_TopBottom) return StereoPacking::TopBottom;
    return StereoPacking::NotReported;
}

// Applies to the present decoder at once and is kept for the next one.
void MediaEngineBase::SetDecoderHints(int32_t decodeThreadCount, int32_t queuedFrameLimit) {
    options_.decodeThreadCount = decodeThreadCount;
    options_.queuedFrameLimit = queuedFrameLimit;
    if (effects_.decoder) effects_.decoder->SetDecoderHints(decodeThreadCount, queuedFrameLimit);
}

bool MediaEngineBase::GetDecoderPerformance(int32_t& decoding, int32_t& waiting, int32_t& dropped) {
    // Without a decoder the three counts are left untouched.
    return effects_.decoder && effects_.decoder->GetDecoderPerformance(&decoding, &waiting, &dropped);
}

}  // namespace Quen::Win8MediaFoundationEngine
