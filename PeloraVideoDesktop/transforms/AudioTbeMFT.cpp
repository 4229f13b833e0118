/*
 * Hands Opus packets to a Spatializer, and steers it from other threads while the pipeline runs.
 * Each setting is kept in settings_, so that a newly created spatialiser can be given them all,
 * and goes straight to the present one if there is one. Settings that a new spatialiser has yet to
 * receive wait in pendingSettings_ until ProcessAudio applies them before a packet. The pipeline's
 * overrides rely on lock_, and the setters take just settingsLock_, so they do not wait for a
 * packet in progress.
 */
#include "PeloraVideoDesktop/transforms/AudioTbeMFT.h"

namespace Quen {
namespace {

constexpr UINT32 kSampleRateWithoutEngine = 44'100;

}  // namespace

template <class Value>
void AudioTbeMFT::Change(std::optional<Value> SpatialSettings::* setting, const Value& value) {
    std::lock_guard hold(settingsLock_);
    settings_.*setting = value;
    // Without a spatialiser, remembering the value is enough: CreateEngine copies settings_ into
    // pendingSettings_. With one, the pending value of this setting must go, or the next packet
    // would put the older value back over this one.
    if (!spatializer_) return;
    (pendingSettings_.*setting).reset();
    SpatialSettings change;
    change.*setting = value;
    spatializer_->Apply(change);
}

void AudioTbeMFT::SetVolume(float gain) {
    Change(&SpatialSettings::gain, gain);
}

void AudioTbeMFT::SetHeadOrientation(float x, float y, float z, float w) {
    Change(&SpatialSettings::headOrientation, {x, y, z, w});
}

void AudioTbeMFT::SetFocusEnabled(bool enabled) {
    Change(&SpatialSettings::isFocusEnabled, enabled);
}

void AudioTbeMFT::SetFocusProps(float offFocusLevel, float width) {
    Change(&SpatialSettings::focus, {offFocusLevel, width});
}

void AudioTbeMFT::SetFocusRotation(float x, float y, float z, float w) {
    Change(&SpatialSettings::focusOrientation, {x, y, z, w});
}

void AudioTbeMFT::SetChannelMapIfUnknown(Audio360::ChannelMap map) {
    std::lock_guard hold(settingsLock_);
    // Test and store happen under the lock, so of two callers only the first sets the layout. The
    // pipeline reads the atomic without this lock.
    if (Audio360::NamesLayout(map) && !Audio360::NamesLayout(channelMap_)) channelMap_ = map;
}

void AudioTbeMFT::OnReset() {
    if (spatializer_) spatializer_->Flush();
    AudioTbeBaseMFT::OnReset();
}

void AudioTbeMFT::OnBeginStreaming() {
    // Comes before the lock is taken and drops held input as well, so streaming starts from an
    // empty state.
    OnReset();
    std::lock_guard hold(settingsLock_);
    if (spatializer_) StartSpatializer();
}

void AudioTbeMFT::OnEndStreaming() {
    if (spatializer_) spatializer_->Suspend();
}

void AudioTbeMFT::OnEndOfStream() {
    if (spatializer_) spatializer_->MarkEndOfStream();
}

// A further Opus type replaces the spatialiser; the new one carries on as the old one was set.
HRESULT AudioTbeMFT::CreateEngine(IMFMediaType* type) {
    std::lock_guard hold(settingsLock_);
    // Dropped first, so that a failure below leaves no spatialiser that belongs to the previous
    // stream.
    spatializer_.reset();
    UINT32 headerSize = 0;
    if (FAILED(type->GetBlobSize(MF_MT_USER_DATA, &headerSize)) || headerSize == 0) return E_FAIL;
    std::vector<uint8_t> header(headerSize);
    RETURN_IF_FAILED(type->GetBlob(MF_MT_USER_DATA, header.data(), headerSize, nullptr));
    spatializer_ = Spatializer::Create(header);
    if (!spatializer_) return E_FAIL;

    if (const auto map = spatializer_->GetChannelMap(); Audio360::NamesLayout(map)) channelMap_ = map;
    // The new spatialiser knows none of the settings yet, so all that have been set become pending
    // again.
    pendingSettings_ = settings_;
    // Before streaming, the start is left to OnBeginStreaming; for a type that changes in
    // mid-stream it has to happen here.
    return !IsStreaming() || StartSpatializer() ? S_OK : E_FAIL;
}

// An engine that cannot start is let go, as one that could not be made: the stream plays on, and its
// packets give no output.
bool AudioTbeMFT::StartSpatializer() {
    if (spatializer_->Start()) return true;
    spatializer_.reset();
    return false;
}

UINT32 AudioTbeMFT::GetOutputSampleRate() const {
    return spatializer_ ? spatializer_->GetOutputSampleRate() : kSampleRateWithoutEngine;
}

// Until a layout is named, a packet is dropped at once, so there is always room for it.
bool AudioTbeMFT::CanAcceptInput() const {
    // Read once, so that both tests see the same layout even if another thread names one in
    // between.
    const Audio360::ChannelMap map = channelMap_;
    return spatializer_ && (!Audio360::NamesLayout(map) || spatializer_->HasRoomForPacket(map));
}

HRESULT AudioTbeMFT::ProcessAudio(std::span<const uint8_t> packet, size_t& sampleCount) {
    const Audio360::ChannelMap map = channelMap_;
    // Success with sampleCount left at 0 makes ReplaceOpus release the packet and report no
    // sample, so the stream moves on.
    if (!spatializer_ || packet.empty() || !Audio360::NamesLayout(map)) return S_OK;
    ApplyPendingSettings();
    return spatializer_->PlayPacket(packet, map, sampleCount);
}

size_t AudioTbeMFT::OutputBytesForSamples(size_t sampleCount) const {
    // sampleCount runs over all channels: 7680 samples in 8 channels are 960 frames, hence 3840
    // bytes of 16-bit stereo.
    return spatializer_ ? sampleCount / spatializer_->GetChannelCount() * kStereoPcmFrameBytes : 0;
}

void AudioTbeMFT::ApplyPendingSettings() {
    std::lock_guard hold(settingsLock_);
    // The exchange leaves the pending set empty, so later packets do not apply old values again.
    spatializer_->Apply(std::exchange(pendingSettings_, {}));
}

}  // namespace Quen
