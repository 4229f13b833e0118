/*
 * Has FFmpeg generate a second of noise in a given PCM encoding and builds the matching media
 * type, then cuts the stored bytes into timed packets.
 */
#include "tests/transforms/TestSound.h"

#include "platform/MediaTime.h"
#include "tests/support/Shell.h"
#include "tests/support/TestMedia.h"
#include "tests/transforms/TransformDriver.h"

namespace Pelora::Testing {

TestSound::TestSound(const std::string& encoding, UINT32 channelCount, UINT32 sampleRate) {
    std::string channels = "2*random(0)-1";
    // Three channels give "2*random(0)-1|sin(n*n*1)|sin(n*n*2)", so a swapped or dropped channel
    // shows.
    for (UINT32 channel = 1; channel < channelCount; ++channel)
        channels += "|sin(n*n*" + std::to_string(channel) + ")";
    path = GenerateMedia(
        "noise.wav", "-f lavfi -i " + Quote("aevalsrc=" + channels + ":d=1:s=" + std::to_string(sampleRate)) +
                         " -c:a pcm_" + encoding);
    // For "s24le", stoi reads "24le" and stops at the letter, which gives 24.
    const UINT32 bits = std::stoi(encoding.substr(1));
    type = MakeAudioType(encoding[0] == 'f' ? MFAudioFormat_Float : MFAudioFormat_PCM, bits, channelCount,
                         {{MF_MT_AUDIO_SAMPLES_PER_SECOND, sampleRate},
                          {MF_MT_AUDIO_AVG_BYTES_PER_SECOND, sampleRate * channelCount * bits / 8},
                          {MF_MT_AUDIO_CHANNEL_MASK, (1u << channelCount) - 1}});
}

Recording TestSound::Repeat(int seconds) const {
    constexpr int kPacketsPerSecond = 10;
    constexpr int64_t kPacketHns = kHnsPerSecond / kPacketsPerSecond;
    const Bytes stored = CaptureShell("ffmpeg -v error -i " + Quote(path) + " -map 0:a -c copy -f data -");
    // 24-bit stereo at 48 kHz stores 288,000 bytes, so a packet has 28,800. Packets hold whole
    // frames only if the sample rate is divisible by ten.
    const size_t packetSize = stored.size() / kPacketsPerSecond;
    Recording recording{.streams = {{{type}}}, .durationHns = seconds * kHnsPerSecond};
    for (int packet = 0; packet < seconds * kPacketsPerSecond; ++packet) {
        // Packet 13 has the bytes of packet 3, while its timestamp runs on.
        const uint8_t* data = &stored[packet % kPacketsPerSecond * packetSize];
        recording.Audio().samples.push_back(
            {packet * kPacketHns, kPacketHns, Bytes(data, data + packetSize)});
    }
    return recording;
}

}  // namespace Pelora::Testing
