#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"
#include "PeloraVideoDesktop/mp4demux/FormatHandler.h"

#include <optional>
#include <string_view>

namespace Quen::Mp4 {

enum class TrackFormatKind : int32_t {
    None = 0,
    Mpeg4Video = 1,
    H264Video = 2,
    H263Video = 3,
    Video = 4,  // uncompressed, or known only by its FourCC
    Mpeg2Video = 5,
    AacAudio = 6,
    Audio = 7,  // PCM and its like
    Mp3Audio = 8,
    Cc608Data = 10,
};

struct PictureFormat {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 0;
    uint32_t fourCc = 0;  // of the kind Video; 0 for plain RGB
};

struct SoundFormat {
    uint16_t BlockAlignment() const {
        return static_cast<uint16_t>(uint32_t{channelCount} * bitsPerSample / 8);
    }

    uint16_t channelCount = 0;
    uint16_t bitsPerSample = 0;
    uint32_t sampleRate = 0;
};

// A track's sample description as plain values. TrackMediaTypes turns them into media types.
class TrackFormat {
public:
    // Call it once. Fails for a format that cannot be delivered.
    [[nodiscard]] bool Parse(int64_t frameDurationHns, Atom& sampleEntry);

    TrackFormatKind Kind() const { return kind_; }
    bool IsVideo() const {
        return kind_ >= TrackFormatKind::Mpeg4Video && kind_ <= TrackFormatKind::Mpeg2Video;
    }
    std::string_view TypeName() const { return typeName_; }
    const PictureFormat& Picture() const { return picture_; }
    // Empty for sound that no wave format describes.
    const std::optional<SoundFormat>& Sound() const { return sound_; }
    std::span<const uint8_t> DecoderData() const { return decoderData_; }
    int64_t FrameDuration() const { return frameDurationHns_; }
    void SetFrameDuration(int64_t durationHns) { frameDurationHns_ = durationHns; }

    // In how many forms the track can be delivered, and the handler that makes each of them.
    size_t OfferCount() const;
    std::unique_ptr<FormatHandler> CreateHandler(size_t offer) const;

private:
    bool FindVideoDecoderData(Atom& sampleEntry);
    bool ParseSound(Atom& sampleEntry, const AtomBuffer& entry);
    bool ParsePcm(Atom& sampleEntry, const AtomBuffer& entry);
    bool ParseAac(Atom& sampleEntry, const AtomBuffer& entry);
    bool FindEsds(Atom& sampleEntry);
    bool FindEsdsInWave(Atom& wave);
    bool ParseEsds(Atom& box);

    TrackFormatKind kind_ = TrackFormatKind::None;
    std::string_view typeName_ = "Unknown";
    PictureFormat picture_;
    std::optional<SoundFormat> sound_;
    bool isSignedPcm_ = false;
    bool isBigEndianPcm_ = false;
    std::vector<uint8_t> decoderData_;
    int64_t frameDurationHns_ = 0;
};

}  // namespace Quen::Mp4
