#pragma once

#include "PeloraVideoDesktop/movsource/MovBox.h"

#include <array>

namespace Quen::MediaSources {

// The values are wave format tags.
enum class MovAudioFormat : uint16_t { Unknown = 0, Pcm = 1, Float = 3, Aac = 255 };

struct MovSoundDescription {
    bool IsUncompressed() const { return format == MovAudioFormat::Pcm || format == MovAudioFormat::Float; }

    MovAudioFormat format = MovAudioFormat::Unknown;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlignment = 0;
    uint16_t bitsPerSample = 0;
    bool isBigEndian = false;     // in the file; the parser hands on little-endian samples
    bool hasSignedBytes = false;  // in the file; Media Foundation's 8-bit PCM is unsigned
    std::array<uint8_t, 2> aacConfiguration = {};
};

// The entry includes its size and format. Empty for sound that we do not serve; throws MovError.
std::optional<MovSoundDescription> ReadSoundDescription(BoxBytes entry);

}  // namespace Quen::MediaSources
