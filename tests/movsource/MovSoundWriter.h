#pragma once

// Sound tracks for the files of MovWriter.h.

#include "tests/movsource/MovWriter.h"

#include <bit>

namespace Pelora::Testing {

// Two channels at 44,100 Hz, in version 0 with 16 bits or in version 1 with the given sample width.
inline TestBox MakeSoundDescription(const std::string& format, uint32_t version = 0,
                                    uint32_t bytesPerSample = 2,
                                    const std::vector<TestBox>& waveChildren = {}) {
    TestBox entry = {format, Big32({0, 1, version << 16, 0, 2 << 16 | 16, 0, 44100u << 16})};
    if (version == 1) entry.fields = Join({entry.fields, Big32({1, bytesPerSample, 2 * bytesPerSample, 2})});
    if (!waveChildren.empty()) entry.children.push_back({"wave", {}, waveChildren});
    return entry;
}

inline TestBox MakeVersion2SoundDescription(double sampleRate, uint32_t channels, uint32_t bits,
                                            uint32_t flags, const std::string& format = "lpcm") {
    return {format, Join({Big32({0, 1, 2 << 16, 0, 3 << 16 | 16, 0xFFFE0000, 0x10000, 72}),
                          Big64({std::bit_cast<uint64_t>(sampleRate)}),
                          Big32({channels, 0x7F000000, bits, flags, channels * bits / 8, 1})})};
}

// Adds track 2, whose samples are the clip's frames, and returns its sample table.
inline TestBox& AddSoundTrack(TestBox& file, const MovClip& clip,
                              const TestBox& description = MakeSoundDescription("sowt")) {
    TestBox& track = file.At("moov").children.emplace_back(MakeMovTrack(clip, 2));
    std::ranges::copy(Characters("soun"), track.At("mdia/hdlr").fields.begin() + 8);
    TestBox& table = track.At("mdia/minf/stbl");
    table.At("stsd").children = {description};
    return table;
}

}  // namespace Pelora::Testing
