// The platform's source reader is the client here, and FFmpeg the reference.

#include "platform/MediaSubtype.h"
#include "platform/MediaTime.h"
#include "platform/PropVariant.h"
#include "tests/movsource/MovWriter.h"
#include "tests/movsource/OpenedMovSource.h"
#include "tests/support/Shell.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>
#include <mfreadwrite.h>

#include <map>

namespace Pelora::Testing {
namespace {

// Allows for the rounding of times to 100 ns units and to the probe's precision. It is still well
// below one audio frame at 96 kHz, about 10.4 microseconds, so a shift by a single one is noticed.
constexpr double kProbePrecisionSeconds = 3e-6;

struct ReadSample {
    double seconds;
    double durationSeconds;
    Bytes bytes;
};

struct ReadStream {
    ComPtr<IMFMediaType> type;
    std::vector<ReadSample> samples;

    // A missing attribute reads as 0 here and in Pair, which fails the comparison in the test
    // instead of throwing.
    UINT32 Number(const GUID& key) const { return MFGetAttributeUINT32(type.Get(), key, 0); }
    UINT64 Pair(const GUID& key) const { return MFGetAttributeUINT64(type.Get(), key, 0); }

    // Stays the null GUID when the type has no subtype.
    GUID Subtype() const {
        GUID subtype = {};
        type->GetGUID(MF_MT_SUBTYPE, &subtype);
        return subtype;
    }
};

// One stream to its end, from a source of its own.
ReadStream ReadAll(const std::string& path, DWORD streamIndex) {
    // Declared before the reader and so destroyed after it: the reader lets go of the source
    // before this object shuts it down.
    const OpenedMovSource opened(path);
    ComPtr<IMFSourceReader> reader;
    ReadStream stream;
    ThrowIfFailed(opened.result);
    ThrowIfFailed(MFCreateSourceReaderFromMediaSource(opened.source.Get(), nullptr, &reader));
    ThrowIfFailed(reader->GetNativeMediaType(streamIndex, 0, &stream.type));
    // This waits for the start. Wine's reader would otherwise start the source over when its second read
    // comes before it has seen the source's started event.
    ThrowIfFailed(reader->SetCurrentPosition(GUID_NULL, PropVariant(int64_t{0})));
    for (;;) {
        DWORD flags = 0;
        LONGLONG timeHns = 0;
        LONGLONG durationHns = 0;
        ComPtr<IMFSample> sample;
        ThrowIfFailed(reader->ReadSample(streamIndex, 0, nullptr, &flags, &timeHns, &sample));
        // The flag ends the loop only when no sample comes with it, so a last sample delivered
        // together with the flag would still be kept.
        if (!sample && flags & MF_SOURCE_READERF_ENDOFSTREAM) return stream;
        // The lock lasts for one turn of the loop, which is why the bytes are copied into the
        // result.
        const MediaBufferLock data(sample.Get());
        ThrowIfFailed(data.Result());
        ThrowIfFailed(sample->GetSampleDuration(&durationHns));
        stream.samples.push_back({ConvertHnsToSeconds(timeHns), ConvertHnsToSeconds(durationHns),
                                  Bytes(data.Data().begin(), data.Data().end())});
    }
}

// 45 frames at 30 a second make 1.5 seconds. With empty audioOptions the tests use the clip for
// its video alone.
std::string GenerateHapClip(const std::string& audioOptions, const std::string& moreOptions = "") {
    return GenerateNumberedClip({.name = "clip.mov",
                                 .width = 32,
                                 .height = 16,
                                 .frameRate = 30,
                                 .frameCount = 45,
                                 .videoOptions = "-c:v hap -format hap_q " + moreOptions,
                                 .audioOptions = audioOptions});
}

// Covers two layouts: a file without sound, and one with sound whose index faststart has moved in
// front of the media data.
TEST(MovSourceReader, ReadsEveryVideoPacket) {
    for (const std::string& path :
         {GenerateHapClip(""), GenerateHapClip("-c:a pcm_s16le", "-movflags faststart")}) {
        const Bytes file = ReadBytes(path);
        const std::vector<Packet> packets = ProbePackets(path, "v:0");
        const ReadStream video = ReadAll(path, MF_SOURCE_READER_FIRST_VIDEO_STREAM);
        EXPECT_EQ(video.Subtype(), MakeMediaSubtype(FourCc("HapY")));
        EXPECT_EQ(video.Pair(MF_MT_FRAME_SIZE), Pack2UINT32AsUINT64(32, 16));
        EXPECT_EQ(video.Pair(MF_MT_FRAME_RATE), Pack2UINT32AsUINT64(30, 1));
        EXPECT_EQ(video.Pair(MF_MT_PIXEL_ASPECT_RATIO), Pack2UINT32AsUINT64(2, 1));
        // Both counts are asserted before the loop, which uses one index for the two lists.
        ASSERT_EQ(packets.size(), 45u);
        ASSERT_EQ(video.samples.size(), packets.size());
        for (size_t index = 0; index < packets.size(); ++index) {
            const Packet& packet = packets[index];
            const ReadSample& sample = video.samples[index];
            EXPECT_NEAR(sample.seconds, packet.presentationSeconds, kProbePrecisionSeconds);
            EXPECT_NEAR(sample.durationSeconds, packet.durationSeconds, kProbePrecisionSeconds);
            // The expected bytes are cut from the file itself at the place that the probe names,
            // so nothing has to be decoded.
            EXPECT_TRUE(
                std::ranges::equal(sample.bytes, std::span(file).subspan(packet.filePosition, packet.size)));
        }
    }
}

// Each of our samples is a run of FFmpeg's packets: it must start where one of those does, at its time.
void ExpectSoundToMatch(const ReadStream& sound, const std::string& path, const std::string& outputOptions) {
    // Maps an offset within the joined sound data, not within the file, to the time of the packet
    // that starts there. Packets of 4096 bytes, for example, would give the keys 0, 4096 and 8192.
    // Edit lists are ignored here and in the FFmpeg call below, so both describe the whole stored
    // track.
    std::map<uint64_t, double> secondsAtByte;
    uint64_t position = 0;
    for (const Packet& packet : ProbePackets(path, "a:0", "-ignore_editlist 1")) {
        secondsAtByte[position] = packet.presentationSeconds;
        position += packet.size;
    }
    Bytes bytes;
    double endSeconds = 0;
    for (const ReadSample& sample : sound.samples) {
        // The bytes collected so far are the offset at which this sample starts. The check has to
        // come before the lookup, since operator[] would add an unknown offset with time 0.
        ASSERT_TRUE(secondsAtByte.contains(bytes.size())) << bytes.size();
        EXPECT_NEAR(sample.seconds, secondsAtByte[bytes.size()], kProbePrecisionSeconds);
        // Samples must follow one another without a gap from time 0 on. The tight tolerance means
        // that rounded durations may not drift away from the start times.
        EXPECT_NEAR(sample.seconds, endSeconds, 1e-9);
        endSeconds += sample.durationSeconds;
        bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    }
    // After the loop position is the sum of all packet sizes, so a sample missing at the end shows
    // up here.
    EXPECT_EQ(bytes.size(), position);
    EXPECT_TRUE(bytes == CaptureShell("ffmpeg -v error -ignore_editlist 1 -i " + Quote(path) + " -map 0:a " +
                                      outputOptions + " -"));
}

// A wave file holds 8-bit samples unsigned and wider ones little-endian. Signed 8-bit sound is
// therefore compared with u8, and the big-endian formats with their little-endian counterparts;
// options without -ar are expected to give 48,000 Hz.
TEST(MovSourceReader, ReadsPcmAsAWaveFileWouldHoldIt) {
    const struct {
        std::string options;
        std::string rawFormat;
        GUID subtype;
        UINT32 bits;
        UINT32 sampleRate;
    } cases[] = {{"pcm_s16le -ar 44100", "s16le", MFAudioFormat_PCM, 16, 44100},
                 {"pcm_s8", "u8", MFAudioFormat_PCM, 8, 48000},
                 {"pcm_s8 -ar 96000", "u8", MFAudioFormat_PCM, 8, 96000},
                 {"pcm_s24le", "s24le", MFAudioFormat_PCM, 24, 48000},
                 {"pcm_s24be", "s24le", MFAudioFormat_PCM, 24, 48000},
                 {"pcm_f64be", "f64le", MFAudioFormat_Float, 64, 48000},
                 {"pcm_s16be -ar 96000", "s16le", MFAudioFormat_PCM, 16, 96000},
                 {"pcm_f32le -ar 88200", "f32le", MFAudioFormat_Float, 32, 88200}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        const std::string path = GenerateHapClip("-ac 2 -c:a " + test.options);
        const ReadStream sound = ReadAll(path, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
        EXPECT_EQ(sound.Subtype(), test.subtype);
        EXPECT_EQ(sound.Number(MF_MT_AUDIO_NUM_CHANNELS), 2u);
        EXPECT_EQ(sound.Number(MF_MT_AUDIO_SAMPLES_PER_SECOND), test.sampleRate);
        EXPECT_EQ(sound.Number(MF_MT_AUDIO_BITS_PER_SAMPLE), test.bits);
        // Two channels of bits / 8 bytes make bits / 4: 6 bytes for 24-bit sound, and 48,000 times
        // that, 288,000, for the bytes per second below.
        EXPECT_EQ(sound.Number(MF_MT_AUDIO_BLOCK_ALIGNMENT), test.bits / 4);
        EXPECT_EQ(sound.Number(MF_MT_AUDIO_AVG_BYTES_PER_SECOND), test.sampleRate * test.bits / 4);
        ExpectSoundToMatch(sound, path, "-f " + test.rawFormat);
    }
}

TEST(MovSourceReader, ReadsAacWithItsConfiguration) {
    const std::string path = GenerateHapClip("-c:a aac");
    const ReadStream sound = ReadAll(path, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    // Exactly as long as the expected blob: GetBlob fails if the stored one is longer, and bytes
    // that a shorter one leaves at 0 differ from the configuration at the end.
    Bytes userData(14);
    EXPECT_EQ(sound.Subtype(), MFAudioFormat_AAC);
    EXPECT_EQ(sound.type->GetBlob(MF_MT_USER_DATA, userData.data(), userData.size(), nullptr), S_OK);
    EXPECT_EQ(userData, (Bytes{0, 0, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x88}));  // LC, 48 kHz, mono
    // The rate depends on what the encoder produced, so anything from 55,000 to 85,000 will do.
    EXPECT_NEAR(sound.Number(MF_MT_AVG_BITRATE), 70'000, 15'000);
    // Copying to the raw data format writes the encoded packets as they are, without container or
    // decoding.
    ExpectSoundToMatch(sound, path, "-c copy -f data");
}

TEST(MovSourceReader, ReadsAFileOver4GiB) {
    // 5,368,721,465, too large for a 32-bit chunk offset, which is why co64 replaces stco below.
    constexpr uint64_t kFarOffset = (uint64_t{5} << 30) + 12345;
    const MovClip clip = MakeCountingClip(3);
    TestBox boxes = MakeMovBoxes(clip);
    boxes.At("moov/trak/mdia/minf/stbl/stco") = {
        "co64", Join({Big32({0, 3}), Big64({16, kFarOffset, kFarOffset + 8})})};
    // The mdat box opens the file, and its 64-bit size makes its header 16 bytes long, so the
    // first frame lies at 16. Its length of kFarOffset + 16 reaches past the two far frames of 8
    // bytes, to where moov starts.
    const std::string path = WriteTemporary(
        "sparse.mov", Join({Big32({1}), Characters("mdat"), Big64({kFarOffset + 16}), clip.frames[0]}));
    const std::string tail =
        WriteTemporary("tail", Join({clip.frames[1], clip.frames[2], boxes.At("moov").Write()}));
    // Truncate extends the file to kFarOffset with a hole that takes little disk space where the
    // file system allows it. The tail then lands right behind it, with the second frame at exactly
    // kFarOffset.
    CaptureShell("truncate -s " + std::to_string(kFarOffset) + " " + path + " && cat " + tail + " >>" + path);

    std::vector<Bytes> frames;
    for (const ReadSample& sample : ReadAll(path, 0).samples) frames.push_back(sample.bytes);
    EXPECT_EQ(frames, clip.frames);
    // FFmpeg finding the third frame at the same place confirms the hand-built file independently
    // of the source under test.
    EXPECT_EQ(ProbePackets(path, "v:0").at(2).filePosition, kFarOffset + 8);
}

}  // namespace
}  // namespace Pelora::Testing
