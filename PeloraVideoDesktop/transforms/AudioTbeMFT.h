#pragma once

#include "PeloraVideoDesktop/transforms/AudioTbeBaseMFT.h"
#include "PeloraVideoDesktop/transforms/Spatializer.h"

namespace Quen {

// Plays spatial Opus audio through Audio360, which LoadAudio360Library must have loaded.
class AudioTbeMFT final : public AudioTbeBaseMFT {
public:
    // Any thread, without waiting for the pipeline. What is set before the stream's type is known
    // takes effect with the first packet.
    void SetVolume(float gain);
    void SetHeadOrientation(float x, float y, float z, float w);
    void SetFocusEnabled(bool enabled);
    void SetFocusProps(float offFocusLevel, float width);
    void SetFocusRotation(float x, float y, float z, float w);
    // Ignored for a code that names no layout, and once the stream or an earlier call has named one.
    void SetChannelMapIfUnknown(Audio360::ChannelMap map);

private:
    void OnReset() override;
    void OnBeginStreaming() override;
    void OnEndStreaming() override;
    void OnEndOfStream() override;
    HRESULT CreateEngine(IMFMediaType* type) override;
    // The settings lock is held. False when the spatialiser could not start and is gone.
    bool StartSpatializer();
    UINT32 GetOutputSampleRate() const override;
    bool CanAcceptInput() const override;
    HRESULT ProcessAudio(std::span<const uint8_t> packet, size_t& sampleCount) override;
    size_t OutputBytesForSamples(size_t sampleCount) const override;

    template <class Value>
    void Change(std::optional<Value> SpatialSettings::* setting, const Value& value);
    void ApplyPendingSettings();

    Pelora::CriticalSection settingsLock_;  // taken inside lock_
    SpatialSettings settings_;
    SpatialSettings pendingSettings_;  // those of settings_ that the spatialiser has not been told
    std::atomic<Audio360::ChannelMap> channelMap_ = Audio360::kNoChannelMap;
    std::unique_ptr<Spatializer> spatializer_;  // replaced under both locks, used under either
};

}  // namespace Quen
