/*
 * Makes test clips with ffmpeg and reads them back as frames, samples or packet records through
 * ffmpeg and ffprobe. Generated files are cached under a folder named by a hash of their
 * arguments, so changed arguments give a new file. The number that the draw filter puts on a frame
 * as eight cells is decoded again by ReadFrameNumber, so the two must keep the same layout.
 */
#include "tests/support/TestMedia.h"

#include "tests/support/Shell.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace Pelora::Testing {
namespace {

constexpr int kNumberBits = 8;

using Fields = std::map<std::string, std::string>;

// One map for each line that ffprobe prints.
std::vector<Fields> Probe(const std::string& path, const std::string& options) {
    // The compact writer with p=0 leaves out the section name, so a line reads like
    // width=160|height=96.
    const Bytes output = CaptureShell("ffprobe -v error -of compact=p=0 " + options + " " + Quote(path));
    std::istringstream lines(std::string(output.begin(), output.end()));
    std::vector<Fields> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        Fields fields;
        for (std::string key, value; std::getline(cells, key, '=') && std::getline(cells, value, '|');) {
            fields[key] = value;
        }
        if (!fields.empty()) rows.push_back(std::move(fields));
    }
    return rows;
}

std::string DrawNumberFilter() {
    std::string filter = "drawbox=0:0:iw:ih/4:black:fill";
    for (int bit = 0; bit < kNumberBits; ++bit) {
        // Bit 0 is the leftmost cell, and a cell turns white over the black strip when its bit of
        // the frame counter n is set. Frame 5 has cells 0 and 2 white.
        filter += ",drawbox=iw*" + std::to_string(bit) + "/8:0:iw/8:ih/4:white:fill:enable='bitand(n," +
                  std::to_string(1 << bit) + ")'";
    }
    return filter;
}

}  // namespace

std::string GenerateMedia(const std::string& name, const std::string& arguments) {
    const std::string folder = BuildPath("media/" + std::to_string(std::hash<std::string>()(arguments)));
    const std::string path = folder + "/" + name;
    // This needs no lock, because the final name appears only through the mv below.
    if (std::ifstream(path)) return path;
    // Tests run side by side: the lock makes one of them write, and the file appears only when whole.
    const std::string partial = Quote(folder + "/partial-" + name);
    // The lock is held on the folder itself through descriptor 9 and ends with the shell. The file
    // is tested for again under it, since another process may have written it during the wait. The
    // partial name keeps the ending, from which ffmpeg picks the container, and -y replaces a
    // partial file left by an interrupted run.
    CaptureShell("mkdir -p " + Quote(folder) + " && exec 9<" + Quote(folder) + " && flock 9 && { test -e " +
                 Quote(path) + " || { ffmpeg -v error -y " + arguments + " " + partial + " && mv " + partial +
                 " " + Quote(path) + "; }; }");
    return path;
}

std::string GenerateNumberedClip(const NumberedClip& clip) {
    // The cast keeps fractions: 30 frames at 25 a second last 1.2 seconds, not 1.
    const std::string seconds = std::to_string(static_cast<double>(clip.frameCount) / clip.frameRate);
    // The source wants even sizes, so the picture is scaled to the clip's own afterwards.
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    std::string arguments =
        "-f lavfi -i " + Quote("testsrc2=s=" + size + ":r=" + std::to_string(clip.frameRate) +
                               ":d=" + seconds + ",scale=" + size + "," + DrawNumberFilter());
    // Both inputs must stand before the video options, which ffmpeg applies to the output.
    if (!clip.audioOptions.empty())
        arguments += " -f lavfi -i sine=r=48000:d=" + seconds + " " + clip.audioOptions;
    return GenerateMedia(clip.name, arguments + " " + clip.videoOptions);
}

int ReadFrameNumber(const Image& frame) {
    if (frame.pixels.empty()) return -1;
    int number = 0;
    for (int bit = 0; bit < kNumberBits; ++bit) {
        // Samples the centre of each cell: at 160 by 96, bit 0 is read at x 10, bit 7 at x 150,
        // both at y 12.
        const int green = frame.At(frame.width * (2 * bit + 1) / (2 * kNumberBits), frame.height / 8)[1];
        // Compression blurs black and white a little, but a green from 65 to 191 is neither, so
        // the frame counts as unnumbered.
        if (green > 64 && green < 192) return -1;
        if (green >= 192) number |= 1 << bit;
    }
    return number;
}

std::vector<Image> DecodeFrames(const std::string& path, const std::string& options) {
    // A file without a video stream gives no row, and at(0) then throws.
    const Fields stream = Probe(path, "-select_streams v:0 -show_entries stream=width,height").at(0);
    Image frame(std::stoi(stream.at("width")), std::stoi(stream.at("height")));
    const Bytes raw =
        CaptureShell("ffmpeg -v error -i " + Quote(path) + " -map 0:v:0 -fps_mode passthrough " + options +
                     " -f rawvideo -pix_fmt rgba -");
    // The raw output has no frame boundaries and is cut by the stream's own size, 61440 bytes for
    // 160 by 96. Options that change the picture size would therefore shift every cut.
    const size_t frameSize = frame.pixels.size() * sizeof(Pixel);
    std::vector<Image> frames;
    for (size_t offset = 0; offset + frameSize <= raw.size(); offset += frameSize) {
        std::memcpy(frame.pixels.data(), &raw[offset], frameSize);
        frames.push_back(frame);
    }
    return frames;
}

std::vector<float> DecodeAudio(const std::string& path) {
    const Bytes raw = CaptureShell("ffmpeg -v error -i " + Quote(path) + " -map 0:a:0 -f f32le -");
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

std::vector<Packet> ProbePackets(const std::string& path, const std::string& stream,
                                 const std::string& inputOptions) {
    const std::string entries = " -show_entries packet=pts_time,dts_time,duration_time,size,pos,flags";
    std::vector<Packet> packets;
    for (Fields& fields : Probe(path, inputOptions + " -select_streams " + stream + entries)) {
        // Without a size the conversion by stoull below would throw.
        if (!fields.contains("size")) continue;
        // A time that is missing or printed as N/A becomes 0, so 0 does not prove that the packet
        // had a time.
        const auto number = [&](const char* key) { return std::atof(fields[key].c_str()); };
        packets.push_back({number("pts_time"), number("dts_time"), number("duration_time"),
                           std::stoull(fields["size"]), std::strtoull(fields["pos"].c_str(), nullptr, 10),
                           fields["flags"].starts_with('K')});
    }
    return packets;
}

}  // namespace Pelora::Testing
