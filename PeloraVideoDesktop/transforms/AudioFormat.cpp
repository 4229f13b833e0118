/*
 * Turns raw interleaved PCM bytes into interleaved floats, with the integer formats scaled to
 * roughly -1 to 1. ConvertToFloats clears the output, then picks a reader by bit depth and passes
 * it to ConvertFrames as a template argument, so the choice is made once per call and not per
 * sample. A depth that has no reader leaves the output silent.
 */
#include "PeloraVideoDesktop/transforms/AudioFormat.h"

#include <algorithm>
#include <cstring>

namespace Quen {
namespace {

// Copies instead of casting the pointer, because the sample bytes need not be aligned for Value.
template <class Value>
Value Load(const uint8_t* bytes) {
    Value value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

float ReadInteger16(const uint8_t* bytes) {
    return static_cast<float>(Load<int16_t>(bytes)) / 32767.0f;
}

// The zero goes in as the lowest byte, so the sample's sign bit becomes the sign bit of the 32-bit
// value. Bytes 00 00 40 become 0x40000000, which scales to 0.5.
float ReadInteger24(const uint8_t* bytes) {
    const uint8_t widened[] = {0, bytes[0], bytes[1], bytes[2]};
    return static_cast<float>(Load<int32_t>(widened)) * 0x1p-31f;
}

float ReadInteger32(const uint8_t* bytes) {
    return static_cast<float>(Load<int32_t>(bytes)) * 0x1p-31f;
}

template <float (*ReadSample)(const uint8_t*)>
void ConvertFrames(const AudioFormat& format, std::span<const uint8_t> input, uint32_t outputChannelCount,
                   std::span<float> output) {
    // The divisions drop a partial frame at the end: 10 bytes of 16-bit stereo hold two frames of
    // 4 bytes.
    const size_t frameCount =
        std::min(input.size() / format.bytesPerFrame, output.size() / outputChannelCount);
    const size_t channelCount = std::min(format.channelCount, outputChannelCount);
    for (size_t frame = 0; frame < frameCount; ++frame) {
        const uint8_t* samples = &input[frame * format.bytesPerFrame];
        for (size_t channel = 0; channel < channelCount; ++channel)
            output[frame * outputChannelCount + channel] =
                ReadSample(samples + channel * format.BytesPerSample());
    }
}

}  // namespace

bool AudioFormat::IsConsistent() const {
    return bytesPerFrame == uint64_t{BytesPerSample()} * channelCount &&
           bytesPerSecond == uint64_t{bytesPerFrame} * sampleRate;
}

void ConvertToFloats(const AudioFormat& format, std::span<const uint8_t> input, uint32_t outputChannelCount,
                     std::span<float> output) {
    std::ranges::fill(output, 0.0f);
    if (format.bitsPerSample == 16)
        ConvertFrames<ReadInteger16>(format, input, outputChannelCount, output);
    else if (format.bitsPerSample == 24)
        ConvertFrames<ReadInteger24>(format, input, outputChannelCount, output);
    else if (format.bitsPerSample == 32 && format.isFloat)
        ConvertFrames<Load<float>>(format, input, outputChannelCount, output);
    else if (format.bitsPerSample == 32)
        ConvertFrames<ReadInteger32>(format, input, outputChannelCount, output);
}

}  // namespace Quen
