#pragma once

#include "tests/standins/mediaengine/Recording.h"

namespace Pelora::Testing {

// One second of noise that differs in every channel, in packets of a tenth of a second.
struct TestSound {
    // The encoding is FFmpeg's name of it: "s16le", "s24le", "s32le" or "f32le".
    TestSound(const std::string& encoding, UINT32 channelCount, UINT32 sampleRate = 48'000);

    // The samples as the file stores them, over and over. The system's sources would convert them.
    Recording Repeat(int seconds) const;

    std::string path;
    ComPtr<IMFMediaType> type;
};

}  // namespace Pelora::Testing
