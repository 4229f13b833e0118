#pragma once

#include "PeloraVideoDesktop/mp4demux/Mp4Presentation.h"
#include "tests/movsource/MovWriter.h"

namespace Pelora::Testing {

inline constexpr int64_t kSecond = kHnsPerSecond;

// A movie of one Hap track, for a test to change. A tick of either time scale is a tenth of a second,
// and so is a frame. Frame n is eight bytes of the value n, in a chunk of its own.
struct TestMovie {
    static constexpr int64_t kFrameHns = kSecond / 10;
    static constexpr uint32_t kFrameSize = 8;

    explicit TestMovie(uint32_t frameCount = 100) {
        MovClip clip = {.frameRate = 10};
        for (uint32_t frame = 0; frame < frameCount; ++frame) clip.frames.emplace_back(kFrameSize, frame);
        file = MakeMovBoxes(clip);
    }

    TestBox& Track() { return file.At("moov/trak"); }
    TestBox& Tables() { return Track().At("mdia/minf/stbl"); }

    TestMovie& Put(const TestBox& table) {
        Tables().Put(table);
        return *this;
    }

    TestMovie& PutEntry(const TestBox& entry) { return Put({"stsd", Big32({0, 1}), {entry}}); }

    // Each edit is a duration, a media time and a rate.
    TestMovie& PutEdits(const std::vector<uint32_t>& words) {
        Track().Put({"edts", {}, {MakeTableBox("elst", 3, words)}});
        return *this;
    }

    TestMovie& SetTimes(uint32_t timeScale, uint32_t durationTicks) {
        file.At("moov/mvhd").fields = Track().At("mdia/mdhd").fields =
            Big32({0, 0, 0, timeScale, durationTicks});
        return *this;
    }

    Quen::Mp4::Mp4Presentation Parse() const {
        const Bytes bytes = file.Write();
        MemoryByteSource source(bytes);
        return Quen::Mp4::Mp4Presentation(source);
    }

    // Throws when the track is skipped.
    std::shared_ptr<const Quen::Mp4::Mp4Track> ParseTrack() const { return Parse().Tracks().at(0); }

    TestBox file;
};

inline constexpr uint32_t kEmptyEdit = 0xFFFFFFFF;

// 322 by 240.
inline TestBox MakePictureEntry(const std::string& type, const std::vector<TestBox>& children = {},
                                uint16_t depth = 24) {
    return {type, Join({Bytes(24), Big16({322, 240}), Bytes(46), Big16({depth, 0xFFFF})}), children};
}

// Stereo at 48 kHz.
inline TestBox MakeSoundEntry(const std::string& type, const std::vector<TestBox>& children = {},
                              uint16_t bits = 16, uint16_t version = 0, size_t extraBytes = 0) {
    return {type, Join({Bytes(8), Big16({version, 0, 0, 0, 2, bits, 0, 0, 48000, 0}), Bytes(extraBytes)}),
            children};
}

inline Bytes MakeDescriptor(uint8_t tag, const Bytes& content) {
    return Join({{tag, 0x80, static_cast<uint8_t>(content.size())}, content});
}

// The stream's fields are its id, its flags and whatever those announce.
inline TestBox MakeEsds(const Bytes& decoderData, uint8_t objectType = 0x40,
                        const Bytes& streamFields = {0, 1, 0}) {
    const Bytes specific = decoderData.empty() ? Bytes() : MakeDescriptor(5, decoderData);
    const Bytes configuration = MakeDescriptor(4, Join({{objectType}, Bytes(12), specific}));
    return {"esds",
            Join({Bytes(4), MakeDescriptor(3, Join({streamFields, configuration, MakeDescriptor(6, {2})}))})};
}

// Profile 100, level 31, the sequence parameter set 67 01 02 and the picture parameter set 68 03.
inline Bytes MakeAvcRecord(uint8_t nalLengthSize = 4) {
    return {1, 100, 0,    31, static_cast<uint8_t>(0xFB + nalLengthSize), 0xE1, 0, 3, 0x67, 1, 2, 1,
            0, 2,   0x68, 3};
}

// The 800 bytes of the usual movie as 200 frames of 16-bit stereo, 100 a second, in chunks of 64.
inline TestMovie MakePackedAudioMovie(uint32_t listedSampleSize) {
    constexpr uint32_t kStart = kMovFirstFrameOffset;
    return TestMovie()
        .SetTimes(100, 200)
        .PutEntry(MakeSoundEntry("twos"))
        .Put(MakeTableBox("stts", 2, {200, 1}))
        .Put(MakeTableBox("stsc", 3, {1, 64, 1, 4, 8, 1}))
        .Put({"stsz", Big32({0, listedSampleSize, 200})})
        .Put(MakeTableBox("stco", 1, {kStart, kStart + 256, kStart + 544, kStart + 512}));
}

}  // namespace Pelora::Testing
