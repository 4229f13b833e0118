#pragma once

#include "PeloraVideoDesktop/transforms/Audio360.h"
#include "platform/Com.h"

#include <optional>
#include <span>
#include <vector>

namespace Quen {

// What is empty is left as the spatialiser has it.
struct SpatialSettings {
    struct Focus {
        float offFocusLevel;
        float width;
    };

    std::optional<float> gain;
    std::optional<Audio360::Quaternion> headOrientation;
    std::optional<bool> isFocusEnabled;
    std::optional<Focus> focus;
    std::optional<Audio360::Quaternion> focusOrientation;
};

// Owns the Audio360 decoder, engine and queue that play one Opus stream. Apply may run beside the
// other operations; they may not run beside one another.
class Spatializer {
public:
    // Null when the library is not loaded or refuses a step.
    static std::unique_ptr<Spatializer> Create(std::span<const uint8_t> opusHeader);

    ~Spatializer();
    Spatializer(const Spatializer&) = delete;
    Spatializer& operator=(const Spatializer&) = delete;

    Audio360::ChannelMap GetChannelMap() const { return decoder_->GetChannelMap(); }
    size_t GetChannelCount() const { return channelCount_; }
    uint32_t GetOutputSampleRate() const { return static_cast<uint32_t>(engine_->GetOutputSampleRate()); }

    void Apply(const SpatialSettings& settings);
    // False when the engine refuses to start; the queue is then not played.
    bool Start();
    void Suspend();
    void MarkEndOfStream() { queue_->SetEndOfStream(true); }
    void Flush();

    // The map names a layout.
    bool HasRoomForPacket(Audio360::ChannelMap map) const;
    // Waits for room in the queue; E_UNEXPECTED when none comes. The count is of the samples that
    // the queue took, over all channels. The map names a layout.
    HRESULT PlayPacket(std::span<const uint8_t> packet, Audio360::ChannelMap map, size_t& sampleCount);

private:
    Spatializer() = default;
    bool Open(std::span<const uint8_t> opusHeader);

    decltype(Audio360::TBE_DestroyAudioEngine)* destroyEngine_ = nullptr;
    Audio360::FormatDecoder* decoder_ = nullptr;
    Audio360::Engine* engine_ = nullptr;
    Audio360::SpatialDecoderQueue* queue_ = nullptr;
    size_t channelCount_ = 0;
    std::vector<float> decoded_;  // room for the longest packet
};

}  // namespace Quen
