#pragma once

#include <cstdint>
#include <span>

namespace Quen {

// Interleaved, uncompressed, little-endian audio. A frame is one sample of every channel.
struct AudioFormat {
    bool isFloat = false;
    uint32_t channelCount = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t bitsPerSample = 0;

    bool operator==(const AudioFormat&) const = default;

    uint32_t BytesPerSample() const { return bitsPerSample / 8; }
    // Whether the two byte counts follow from the other values.
    bool IsConsistent() const;
};

// Converts the frames that both sides have room for, dropping surplus input channels. Every other
// float of the output becomes 0. The format must be consistent, and neither side without channels.
void ConvertToFloats(const AudioFormat& format, std::span<const uint8_t> input, uint32_t outputChannelCount,
                     std::span<float> output);

}  // namespace Quen
