#pragma once

// Wraps frames into a QuickTime file that FFmpeg reads too.

#include "tests/movsource/BoxWriter.h"

namespace Pelora::Testing {

struct MovClip {
    std::string fourCc = "Hap1";
    uint32_t width = 16;
    uint32_t height = 16;
    uint32_t frameRate = 25;  // also the time scale: every frame lasts one tick
    std::vector<Bytes> frames;
};

// A clip for tests that decode nothing: every byte of a frame is the frame's number.
inline MovClip MakeCountingClip(int frameCount, size_t frameSize = 8) {
    MovClip clip;
    for (int number = 0; number < frameCount; ++number) clip.frames.emplace_back(frameSize, number);
    return clip;
}

// Where the first frame lies in the file; the others follow without gaps.
inline constexpr uint32_t kMovFirstFrameOffset = 24;

inline Bytes MakeIdentityMatrix() {
    return Big32({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000});
}

inline TestBox MakeMovSampleTable(const MovClip& clip) {
    const auto count = static_cast<uint32_t>(clip.frames.size());
    std::vector<uint32_t> sizes = {0, 0, count};
    std::vector<uint32_t> offsets;
    uint32_t offset = kMovFirstFrameOffset;
    for (const Bytes& frame : clip.frames) {
        offsets.push_back(offset);
        offset += sizes.emplace_back(static_cast<uint32_t>(frame.size()));
    }
    const TestBox description = {
        clip.fourCc, Join({Big32({0, 1, 0, 0, 0, 0, clip.width << 16 | clip.height}),
                           Big32({72 << 16, 72 << 16, 0}), Big16({1}), Bytes(32), Big16({24, 0xFFFF})})};
    return {"stbl",
            {},
            {{"stsd", Big32({0, 1}), {description}},
             MakeTableBox("stts", 2, {count, 1}),
             MakeTableBox("stsc", 3, {1, 1, 1}),
             {"stsz", Big32(sizes)},
             MakeTableBox("stco", 1, offsets)}};
}

inline TestBox MakeMovTrack(const MovClip& clip, uint32_t trackId = 1) {
    const auto duration = static_cast<uint32_t>(clip.frames.size());
    const TestBox header = {"tkhd",
                            Join({Big32({3, 0, 0, trackId, 0, duration, 0, 0, 0, 0}), MakeIdentityMatrix(),
                                  Big32({clip.width << 16, clip.height << 16})})};
    const TestBox media = {"mdia",
                           {},
                           {{"mdhd", Big32({0, 0, 0, clip.frameRate, duration, 0})},
                            {"hdlr", Join({Bytes(4), Characters("mhlrvide"), Bytes(13)})},
                            {"minf", {}, {{"vmhd", Big32({1, 0, 0})}, MakeMovSampleTable(clip)}}}};
    return {"trak", {}, {header, media}};
}

// The file as a tree: ftyp, mdat, moov.
inline TestBox MakeMovBoxes(const MovClip& clip) {
    const auto duration = static_cast<uint32_t>(clip.frames.size());
    const TestBox header = {"mvhd",
                            Join({Big32({0, 0, 0, clip.frameRate, duration, 0x10000, 0x1000000, 0, 0}),
                                  MakeIdentityMatrix(), Bytes(24), Big32({2})})};
    return {"",
            {},
            {{"ftyp", Join({Characters("qt  "), Bytes(4)})},
             {"mdat", Join(clip.frames)},
             {"moov", {}, {header, MakeMovTrack(clip)}}}};
}

inline Bytes WriteMov(const MovClip& clip) {
    return MakeMovBoxes(clip).Write();
}

}  // namespace Pelora::Testing
