#pragma once

// Test media and reference results, both made by running FFmpeg. Everything here throws on failure.

#include "tests/support/Files.h"
#include "tests/support/Image.h"

namespace Pelora::Testing {

// The file that "ffmpeg ARGUMENTS NAME" writes, kept in build/media for later runs. Never change it.
std::string GenerateMedia(const std::string& name, const std::string& arguments);

// A moving test picture whose top quarter shows the frame's number as eight black or white cells.
struct NumberedClip {
    std::string name = "clip.mp4";
    int width = 160;
    int height = 96;
    int frameRate = 25;
    int frameCount = 50;
    std::string videoOptions = "-c:v libx264 -crf 12 -g 10 -bf 0 -pix_fmt yuv420p";
    // A tone of the same length is added when this is not empty, for example "-c:a aac".
    std::string audioOptions;
};

std::string GenerateNumberedClip(const NumberedClip& clip = {});

// The number, modulo 256, on a frame of a numbered clip at any scale; -1 when it shows none.
int ReadFrameNumber(const Image& frame);

// Every frame of the first video stream. The options go before the output, for example "-vf ...".
std::vector<Image> DecodeFrames(const std::string& path, const std::string& options = "");

// The first audio stream, interleaved.
std::vector<float> DecodeAudio(const std::string& path);

struct Packet {
    double presentationSeconds;
    double decodeSeconds;
    double durationSeconds;
    uint64_t size;
    uint64_t filePosition;
    bool isKeyFrame;
};

// The packets of one stream in file order; the stream is named as in "v:0" or "a:0".
std::vector<Packet> ProbePackets(const std::string& path, const std::string& stream,
                                 const std::string& inputOptions = "");

}  // namespace Pelora::Testing
