/*
 * Runs generated and hand-built movies through the demultiplexer and compares what a recording
 * sink received with what FFmpeg reads from the same file. The path is the same in most tests:
 * make a file, connect a sink to one output pin, run the graph, wait for the end and check the
 * copied samples. The later tests damage the sample tables or hold the sink at a sample, to show
 * what happens to unreadable data and late frames.
 */
#include "tests/mp4demux/DemuxGraph.h"
#include "tests/mp4demux/TestMovie.h"
#include "tests/support/Shell.h"
#include "tests/support/TestMedia.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

// FFmpeg gives it an edit list that takes out the delay of the reordering and the encoder's priming.
const NumberedClip kReorderedClip = {
    .videoOptions = "-c:v libx264 -g 10 -x264-params bframes=3:b-adapt=0:slices=2 -pix_fmt yuv420p",
    .audioOptions = "-c:a aac"};

// The recording is returned as a copy, because the graph owns the sink and both go away when this
// function returns.
Recording Demultiplex(const std::string& path, size_t pin = 1, size_t offer = 0) {
    DemuxGraph graph(path);
    RecordingPin& sink = graph.AddSink(pin, offer);
    graph.Run();
    return sink.WaitForEnd();
}

Bytes JoinSamples(const Recording& recording) {
    Bytes bytes;
    for (const ReceivedSample& sample : recording.samples)
        bytes.insert(bytes.end(), sample.bytes.begin(), sample.bytes.end());
    return bytes;
}

void ExpectPackets(const Recording& recording, const std::vector<Packet>& packets, const Bytes& file) {
    // Sample times count units of 1e-7 seconds, so this tolerance allows for a difference of about
    // ten units.
    constexpr double kPrintedPrecision = 1e-6;
    // A probe that found next to nothing would otherwise let the comparison pass with hardly a
    // sample checked.
    ASSERT_GT(packets.size(), 20u);
    ASSERT_EQ(recording.samples.size(), packets.size());
    // Stops at the first packet that differs, since one missing sample would make the rest fail as
    // well.
    for (size_t index = 0; index < packets.size() && !testing::Test::HasFailure(); ++index) {
        SCOPED_TRACE(index);
        const ReceivedSample& sample = recording.samples[index];
        const Packet& packet = packets[index];
        EXPECT_TRUE(
            std::ranges::equal(sample.bytes, std::span(file).subspan(packet.filePosition, packet.size)));
        EXPECT_NEAR(ConvertHnsToSeconds(sample.startHns), packet.presentationSeconds, kPrintedPrecision);
        EXPECT_NEAR(ConvertHnsToSeconds(sample.endHns - sample.startHns), packet.durationSeconds,
                    kPrintedPrecision);
        EXPECT_EQ(sample.isSyncPoint, packet.isKeyFrame);
        // Video packets before time zero are still delivered, because later pictures may need them
        // for decoding; the preroll mark keeps them from being shown.
        EXPECT_EQ(sample.isPreroll, packet.presentationSeconds < 0);
        EXPECT_EQ(sample.isDiscontinuity, index == 0);
    }
}

TEST(DemuxDelivery, VideoSamplesAreThePacketsOfTheFile) {
    const std::string reordered = GenerateNumberedClip(kReorderedClip);
    // With a stream copy, FFmpeg begins at a key frame before the requested 0.52 seconds, so the
    // trimmed file holds pictures that its edit hides.
    const std::string paths[] = {
        reordered, GenerateMedia("trimmed.mp4", "-ss 0.52 -i " + Quote(reordered) + " -c copy"),
        GenerateNumberedClip(
            {.videoOptions = kReorderedClip.videoOptions + " -movflags negative_cts_offsets"}),
        GenerateNumberedClip({.videoOptions = "-c:v mpeg4 -g 10 -bf 2"}),
        GenerateNumberedClip({.name = "clip.mov", .videoOptions = "-c:v hap -format hap_q"})};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ExpectPackets(Demultiplex(path), ProbePackets(path, "v:0"), ReadBytes(path));
    }
}

TEST(DemuxDelivery, AacSamplesAreThePacketsThatTheEditShows) {
    const std::string path = GenerateNumberedClip(kReorderedClip);
    std::vector<Packet> packets = ProbePackets(path, "a:0");
    // Unlike hidden video, the hidden audio packet is expected to be missing from the output. The
    // count of one also proves that the file has such a packet, without which the test would show
    // nothing.
    ASSERT_EQ(std::erase_if(packets, [](const Packet& packet) { return packet.presentationSeconds < 0; }),
              1u);
    ExpectPackets(Demultiplex(path, 2), packets, ReadBytes(path));
}

TEST(DemuxDelivery, PcmComesOutAsFfmpegDecodesIt) {
    // The frame size is bytes per value times channels, so 24 bits with 6 channels give 3 * 6 =
    // 18. Big-endian input is expected as little-endian output, and signed 8-bit input as
    // unsigned.
    const struct {
        std::string options, waveLayout;
        int frameSize;
    } cases[] = {{"pcm_s16le", "s16le", 2},        {"pcm_s16be -ac 2", "s16le", 4},
                 {"pcm_s24be -ac 6", "s24le", 18}, {"pcm_s24le -ac 2", "s24le", 6},
                 {"pcm_s32be", "s32le", 4},        {"pcm_s8", "u8", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string path = GenerateNumberedClip({.name = "clip.mov",
                                                       .frameCount = 10,
                                                       .videoOptions = "-c:v hap",
                                                       .audioOptions = "-c:a " + c.options});
        const Recording recording = Demultiplex(path, 2);
        EXPECT_TRUE(JoinSamples(recording) ==
                    CaptureShell("ffmpeg -v error -i " + Quote(path) + " -f " + c.waveLayout + " -"));
        // Ten video frames last for many thousands of audio frames, so this bound holds only if
        // PCM frames are delivered in large groups.
        ASSERT_LT(recording.samples.size(), 40u);
        int64_t frameCount = 0;
        for (const ReceivedSample& sample : recording.samples) {
            // The time is worked out from the total of frames, not by adding rounded durations, so
            // that no error builds up. After 1024 frames it is 1024 * 10'000'000 / 48000 =
            // 213'333.
            EXPECT_EQ(sample.startHns, frameCount * kSecond / 48000);
            EXPECT_TRUE(sample.isSyncPoint);
            frameCount += std::ssize(sample.bytes) / c.frameSize;
        }
    }
}

TEST(DemuxDelivery, StreamsWithStartCodesDecodeToTheSamePictures) {
    const struct {
        NumberedClip clip;
        const char* streamName;
    } cases[] = {{kReorderedClip, "stream.h264"}, {{.videoOptions = "-c:v mpeg4 -g 10"}, "stream.m4v"}};
    for (const auto& c : cases) {
        const std::string path = GenerateNumberedClip(c.clip);
        const std::vector<Image> expected = DecodeFrames(path);
        DemuxGraph graph(path);
        // Offer 1 is the type with start codes, which can be written to a file and decoded as a
        // bare stream.
        RecordingPin& sink = graph.AddSink(1, 1);
        graph.Run();
        // The second segment must bring the decoder's configuration again.
        for (const size_t firstFrame : {0, 20}) {
            const std::vector<Image> frames =
                DecodeFrames(WriteTemporary(c.streamName, JoinSamples(sink.WaitForEnd())));
            ASSERT_EQ(frames.size(), expected.size() - firstFrame) << c.streamName;
            for (size_t index = 0; index < frames.size(); ++index)
                ASSERT_TRUE(frames[index].pixels == expected[firstFrame + index].pixels)
                    << c.streamName << index;
            LONGLONG startHns = kSecond;
            graph.Seeking()->SetPositions(&startHns, AM_SEEKING_AbsolutePositioning, nullptr, 0);
        }
    }
}

TEST(DemuxDelivery, SamplesBeyondTheEndOfTheFileAreLeftOut) {
    TestMovie movie(4);
    const auto fileSize = static_cast<uint32_t>(movie.file.Write().size());
    // Frame n has 8 bytes of value n and normally lies at 24 + 8 * n, which gives 32 and 48 for
    // frames 1 and 3. Frame 0 now begins 4 bytes before the end and would run past it, and frame 2
    // begins far beyond it.
    movie.Put(MakeTableBox("stco", 1, {fileSize - 4, 32, 0xFFFFFFFF, 48}));
    const Recording recording = Demultiplex(WriteTemporary("movie.bin", movie.file.Write()));
    EXPECT_EQ(JoinSamples(recording), Join({Bytes(8, 1), Bytes(8, 3)}));
    // The discontinuity mark belongs to the first sample that is delivered, even when samples
    // before it were left out.
    EXPECT_TRUE(recording.samples.at(0).isDiscontinuity);
}

// Its buffers are no larger than the file, so such a sample lies past the end of it.
TEST(DemuxDelivery, ASampleLargerThanItsBufferIsReportedToTheGraph) {
    // The third number, 2, is the sample count. The zero before it means that sizes follow one by
    // one: 8 bytes, then 1 << 30.
    DemuxGraph graph(TestMovie(2).Put({"stsz", Big32({0, 0, 2, 8, 1 << 30})}).file.Write());
    graph.AddSink();
    graph.Run();
    ComPtr<IMediaEvent> events;
    ThrowIfFailed(graph.graph.CopyTo(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf())));
    long code = 0;
    LONG_PTR error = 0, detail = 0;
    // GetEvent takes one event from the queue without waiting, so other events are passed over
    // until the error turns up.
    ASSERT_TRUE(WaitUntil([&] {
        return events->GetEvent(&code, &error, &detail, 0) == S_OK && code == EC_STREAM_ERROR_STOPPED;
    }));
    EXPECT_EQ(static_cast<HRESULT>(error), VFW_E_FILE_TOO_SHORT);
}

TEST(DemuxDelivery, OnlyRunLengthVideoSkipsFramesWhenItIsLate) {
    // The number is both the frame expected second and the value of its bytes.
    for (const auto& [type, secondFrame] : {std::pair{"rle ", 2}, {"Hap1", 1}}) {
        DemuxGraph graph(TestMovie(3).PutEntry(MakePictureEntry(type)).file.Write());
        RecordingPin& sink = graph.AddSink();
        // Holding the sink at its first sample lets the lateness report arrive before the second
        // sample does.
        sink.BlockAt(1);
        graph.Run();
        sink.WaitForSamples(1);
        EXPECT_EQ(QueryAs<IQualityControl>(graph.Pin(1))->Notify(nullptr, {.Late = TestMovie::kFrameHns}),
                  S_OK);
        // No sample count gets this high, so the held Receive returns and nothing blocks after it.
        sink.BlockAt(SIZE_MAX);
        const ReceivedSample second = sink.WaitForEnd().samples.at(1);
        EXPECT_EQ(second.bytes, Bytes(8, secondFrame));
        // The start time is the same in both cases: when frame 1 is skipped, frame 2 takes over
        // its time and carries the discontinuity mark.
        EXPECT_EQ(second.startHns, TestMovie::kFrameHns);
        EXPECT_EQ(second.isDiscontinuity, secondFrame != 1);
    }
}

}  // namespace
}  // namespace Pelora::Testing
