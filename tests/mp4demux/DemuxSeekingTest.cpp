/*
 * Seeks in hand-built movies whose frames can be told apart by their bytes, and checks the segment
 * and the samples that follow. Frames last a tenth of a second, so frame numbers and times convert
 * directly. A seek goes through one output pin but moves the whole filter, and its flush clears
 * the sinks' recordings, so each WaitForEnd after it sees the new segment. The last tests seek
 * while delivery is blocked, stuck or changing state.
 */
#include "tests/mp4demux/DemuxGraph.h"
#include "tests/mp4demux/TestMovie.h"
#include "tests/support/ProcessUsage.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <random>

namespace Pelora::Testing {
namespace {

constexpr DWORD kAbsolute = AM_SEEKING_AbsolutePositioning;
constexpr DWORD kRelative = AM_SEEKING_RelativePositioning;
constexpr DWORD kIncremental = AM_SEEKING_IncrementalPositioning;

// Ten seconds. The first track has a sync sample every two seconds; in the second, every sample is one.
Bytes WriteTwoTracks() {
    TestMovie movie;
    // The track is copied before it is pushed, as growing the list may move the original. The copy
    // also comes before the sync table is put in, so the second track has none and all its samples
    // count as sync samples.
    movie.file.At("moov").children.push_back(TestBox(movie.Track()));
    // Sample numbers start at 1, so these are frames 0, 20, 40, 60 and 80.
    return movie.Put(MakeTableBox("stss", 1, {1, 21, 41, 61, 81})).file.Write();
}

HRESULT SeekTo(const ComPtr<IMediaSeeking>& seeking, LONGLONG startHns, LONGLONG stopHns = 10 * kSecond) {
    return seeking->SetPositions(&startHns, kAbsolute, &stopHns, kAbsolute);
}

std::pair<int64_t, int64_t> GetPositions(const ComPtr<IMediaSeeking>& seeking) {
    std::pair<int64_t, int64_t> positions;
    EXPECT_EQ(seeking->GetPositions(&positions.first, &positions.second), S_OK);
    return positions;
}

// Sample times count from the segment start and are divided by the rate, while media times stay as
// in the file. With a start of 32'400'000 and rate 2, frame 20 starts at (20'000'000 - 32'400'000)
// / 2 = -6'200'000 and is preroll.
void ExpectFrames(const Recording& recording, int firstFrame, int endFrame, int64_t startHns,
                  double rate = 1) {
    // More than one segment would mean that a seek was delivered twice or that an old segment got
    // past the flush.
    EXPECT_EQ(recording.segmentCount, 1);
    EXPECT_EQ(recording.startHns, startHns);
    EXPECT_EQ(recording.rate, rate);
    ASSERT_EQ(std::ssize(recording.samples), endFrame - firstFrame);
    for (int frame = firstFrame; frame < endFrame && !testing::Test::HasFailure(); ++frame) {
        const ReceivedSample& sample = recording.samples[frame - firstFrame];
        const int64_t timeHns = frame * TestMovie::kFrameHns;
        EXPECT_EQ(sample.bytes, Bytes(TestMovie::kFrameSize, frame));
        EXPECT_EQ(sample.mediaStartHns, timeHns);
        EXPECT_EQ(sample.mediaEndHns, timeHns + TestMovie::kFrameHns);
        EXPECT_EQ(sample.startHns, (timeHns - startHns) / rate);
        EXPECT_EQ(sample.endHns - sample.startHns, TestMovie::kFrameHns / rate);
        EXPECT_EQ(sample.isPreroll, timeHns < startHns);
        EXPECT_EQ(sample.isDiscontinuity, frame == firstFrame);
    }
}

TEST(DemuxSeeking, ResolvesEveryKindOfPositioning) {
    DemuxGraph graph(WriteTwoTracks());
    const auto seeking = graph.Seeking();
    EXPECT_EQ(GetPositions(seeking), std::pair(0LL, 0x7FFFFFFFFFFFFFFLL));
    // Each case starts from 3 and 20 seconds.
    const struct {
        LONGLONG current;
        DWORD currentFlags;
        LONGLONG stop;
        DWORD stopFlags;
        int64_t newCurrent, newStop;
    } cases[] = {
        {7, kAbsolute, 0, 0, 7, 20},           {7, kIncremental, 9, kAbsolute, 7, 9},
        {-1, kRelative, 10, kRelative, 2, 30}, {12, kAbsolute, 5, kIncremental, 12, 17},
        {7, 0, 5, kIncremental, 3, 8},         {7, kAbsolute | AM_SEEKING_SeekToKeyFrame, 0, 0, 6, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        SeekTo(seeking, 3 * kSecond, 20 * kSecond);
        // The pair goes in as the request and comes back as the resulting positions, because of
        // the ReturnTime flags.
        std::pair<int64_t, int64_t> returned = {c.current * kSecond, c.stop * kSecond};
        EXPECT_EQ(seeking->SetPositions(&returned.first, c.currentFlags | AM_SEEKING_ReturnTime,
                                        &returned.second, c.stopFlags | AM_SEEKING_ReturnTime),
                  S_OK);
        EXPECT_EQ(returned, std::pair(c.newCurrent * kSecond, c.newStop * kSecond));
        EXPECT_EQ(GetPositions(seeking), returned);
    }
    // Null pointers are fine as long as no flag asks for them to be read.
    EXPECT_EQ(seeking->SetPositions(nullptr, 0, nullptr, 0), S_FALSE);
    EXPECT_EQ(seeking->SetPositions(nullptr, kAbsolute, nullptr, 0), E_POINTER);
}

TEST(DemuxSeeking, OnePinActsForTheWholeFilter) {
    DemuxGraph graph(WriteTwoTracks());
    const auto first = graph.Seeking(1), second = graph.Seeking(2);
    double rate = 0;
    EXPECT_EQ(first->SetTimeFormat(&TIME_FORMAT_FRAME), E_NOTIMPL);
    // The first pin to set a time format takes control of seeking. Until it gives that up with
    // TIME_FORMAT_NONE, the other pin's seeks and rate changes answer S_OK but have no effect.
    EXPECT_EQ(first->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(second->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), E_NOTIMPL);
    EXPECT_EQ(second->SetTimeFormat(&TIME_FORMAT_NONE), S_OK);
    EXPECT_EQ(SeekTo(second, kSecond), S_OK);
    EXPECT_EQ(second->SetRate(2), S_OK);
    for (const double badRate : {0.0, -1.0, std::nan("")}) EXPECT_EQ(first->SetRate(badRate), E_INVALIDARG);
    second->GetRate(&rate);
    EXPECT_EQ(rate, 1);
    EXPECT_EQ(GetPositions(second).first, 0);

    // Once the claim is dropped, a seek through the second pin takes effect and the first pin
    // reports it.
    first->SetTimeFormat(&TIME_FORMAT_NONE);
    SeekTo(second, kSecond);
    EXPECT_EQ(GetPositions(first).first, kSecond);
}

TEST(DemuxSeeking, DescribesWhatItCanDo) {
    DemuxGraph graph(WriteTwoTracks());
    const auto seeking = graph.Seeking();
    LONGLONG first = -1, second = -1;
    DWORD capabilities = 0;
    seeking->GetCapabilities(&capabilities);
    EXPECT_EQ(capabilities, 0x3Fu);
    EXPECT_EQ(seeking->CheckCapabilities(&capabilities), S_OK);
    capabilities |= AM_SEEKING_CanPlayBackwards;
    // S_FALSE says that some of the capabilities asked for are present, but not all.
    EXPECT_EQ(seeking->CheckCapabilities(&capabilities), S_FALSE);
    EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_BYTE), S_FALSE);
    EXPECT_EQ(seeking->ConvertTimeFormat(&first, &TIME_FORMAT_FRAME, 5, nullptr), E_INVALIDARG);
    EXPECT_EQ(seeking->GetCurrentPosition(&first), E_NOTIMPL);
    seeking->GetAvailable(&first, &second);
    EXPECT_EQ(std::pair(first, second), std::pair(0LL, 10 * kSecond));
    seeking->GetDuration(&first);
    EXPECT_EQ(first, 10 * kSecond);
}

TEST(DemuxSeeking, EveryPinStartsTheNewSegmentFromItsOwnSyncSample) {
    DemuxGraph graph(WriteTwoTracks());
    RecordingPin& first = graph.AddSink(1);
    RecordingPin& second = graph.AddSink(2);
    // A seek before the graph runs decides where the first segment starts. The sync sample before
    // 9 seconds is frame 80.
    SeekTo(graph.Seeking(), 9 * kSecond);
    graph.Run();
    ExpectFrames(first.WaitForEnd(), 80, 100, 9 * kSecond);

    for (const double rate : {2.0, 0.25}) {
        graph.Seeking()->SetRate(rate);
        // For a start of 3.24 seconds, the first track goes back to its sync sample at 2 seconds,
        // frame 20. The second needs just frame 32, which starts at 3.2 seconds. The stop at 5
        // seconds ends both before frame 50.
        SeekTo(graph.Seeking(), 32'400'000, 5 * kSecond);
        ExpectFrames(first.WaitForEnd(), 20, 50, 32'400'000, rate);
        ExpectFrames(second.WaitForEnd(), 32, 50, 32'400'000, rate);
        EXPECT_EQ(second.WaitForEnd().stopHns, 5 * kSecond);
    }
    // A start beyond the duration still brings an end of stream, without samples; otherwise the
    // wait would throw.
    SeekTo(graph.Seeking(), 11 * kSecond);
    EXPECT_EQ(first.WaitForEnd().sampleCount, 0u);
}

TEST(DemuxSeeking, AStopAloneLeavesTheRunningDeliveryAsItIs) {
    DemuxGraph graph(WriteTwoTracks());
    RecordingPin& sink = graph.AddSink();
    // Holding the first sample makes sure that delivery is still under way when the stop changes.
    // All 100 frames must arrive, although the new stop is at one second.
    sink.BlockAt(1);
    graph.Run();
    sink.WaitForSamples(1);
    LONGLONG stopHns = kSecond;
    EXPECT_EQ(graph.Seeking()->SetPositions(nullptr, 0, &stopHns, kAbsolute), S_OK);
    sink.BlockAt(SIZE_MAX);
    ExpectFrames(sink.WaitForEnd(), 0, 100, 0);
}

TEST(DemuxSeeking, AThreadThatIsStuckDownstreamTakesUpTheSeekLater) {
    DemuxGraph graph(WriteTwoTracks());
    RecordingPin& sink = graph.AddSink();
    sink.BlockAt(1);
    // The delivering thread now stays inside Receive even when the seek flushes. SetPositions must
    // return without it, and the new segment starts after BlockAt lets the thread go.
    sink.IgnoreFlushWhileBlocked();
    graph.Run();
    sink.WaitForSamples(1);
    EXPECT_EQ(SeekTo(graph.Seeking(), 8 * kSecond), S_OK);
    sink.BlockAt(SIZE_MAX);
    ExpectFrames(sink.WaitForEnd(), 80, 100, 8 * kSecond);
}

TEST(DemuxSeeking, SeeksThatRaceWithStateChangesLeaveNoThreadAndNoReference) {
    const Bytes file = WriteTwoTracks();
    DemuxGraph(file).Run();  // the platform starts its lasting threads
    const int threadCount = CountThreads();
    ComPtr<IBaseFilter> demultiplexor;
    {
        DemuxGraph graph(file);
        // This reference outlives the graph, so that the count can be checked at the end.
        demultiplexor = graph.demultiplexor;
        RecordingPin& flowing = graph.AddSink(1);
        RecordingPin& blocking = graph.AddSink(2);
        // One sink lets samples through while the other holds its thread, so the state changes
        // meet both kinds.
        blocking.BlockAt(1);
        std::jthread seeker([seeking = graph.Seeking()](std::stop_token token) {
            for (std::mt19937 random(1); !token.stop_requested();) {
                // Targets run up to 11 seconds, past the 10 of the movie, so some deliveries end
                // without a sample.
                SeekTo(seeking, random() % (11 * kSecond));
                Sleep(random() % 3);  // lets deliveries get under way now and then
            }
        });
        for (int round = 0; round < 100; ++round) {
            EXPECT_TRUE(SUCCEEDED(round % 2 ? graph.control->Run() : graph.control->Pause()));
            // If the latest seek went past the end, no sample comes until the seeker picks an
            // earlier target.
            blocking.WaitForSamples(1);
            // Every third round goes on to the next state without a stop. Round 99 is one of them
            // and calls Run, so the graph is running for the last seek.
            if (round % 3 != 0) EXPECT_EQ(graph.control->Stop(), S_OK);
        }
        // Replacing the thread asks it to stop and joins it, so no random seek can follow the one
        // below.
        seeker = {};
        SeekTo(graph.Seeking(), 4 * kSecond);
        ExpectFrames(flowing.WaitForEnd(), 40, 100, 4 * kSecond);
    }
    // Reset returns the references that remain, so zero means that neither a pin, a thread nor the
    // graph kept one.
    EXPECT_EQ(demultiplexor.Reset(), 0u);
    // The system may take a moment to remove ended threads from its count, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() <= threadCount; }));
}

}  // namespace
}  // namespace Pelora::Testing
