/*
 * Tests the Hap decoder transform as a pipeline would meet it: order of output, drains, flushes,
 * dropped frames, hints, changes of type and shutdown. Most tests go through DecoderClient, which
 * waits for events, and call the transform directly where they want to break the protocol.
 * GatedBuffer stops a decode thread at a known point, which makes races repeatable. Frames are
 * told apart by their sample times, so the expectations are mostly lists of times, backed by the
 * transform's counters for frames in flight, queued and dropped.
 */
#include "platform/Event.h"
#include "tests/hap/DecoderClient.h"
#include "tests/hap/HapWriter.h"
#include "tests/support/ProcessUsage.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <numeric>

namespace Pelora::Testing {
namespace {

using Samples = std::vector<ComPtr<IMFSample>>;
using Times = std::vector<int64_t>;

constexpr GUID kHap1 = MakeMediaSubtype(FourCc("Hap1"));

Bytes MakeFrame() {
    // An 8 x 8 picture in this format is four blocks of 4 x 4 pixels at 8 bytes each, hence 32
    // bytes.
    return WriteHapFrame(Quen::HapFormat::Hap1, Bytes(32), {.chunkCount = 2});
}

// Keeps a decode thread inside its frame until the test lets it go on.
class GatedBuffer final : public ComObject<IMFMediaBuffer> {
public:
    STDMETHODIMP Lock(BYTE** bytes, DWORD* capacity, DWORD* length) override {
        entered.Set();
        // The wait has a limit above the 45'000 that the tests allow themselves, so a test that
        // never opens the gate does not hold the thread for good.
        gate.Wait(60'000);
        *bytes = frame_.data();
        *capacity = *length = static_cast<DWORD>(frame_.size());
        return S_OK;
    }
    STDMETHODIMP Unlock() override {
        left.Set();
        return S_OK;
    }
    STDMETHODIMP GetCurrentLength(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetCurrentLength(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetMaxLength(DWORD*) override { return E_NOTIMPL; }

    // Manual reset keeps an event set once it has been signalled: a wait that starts late still
    // passes, and an open gate stays open.
    Event entered{Event::Reset::Manual}, gate{Event::Reset::Manual}, left{Event::Reset::Manual};

private:
    Bytes frame_ = MakeFrame();
};

ComPtr<GatedBuffer> FeedGated(DecoderClient& decoder, int64_t timeHns) {
    const auto buffer = MakeCom<GatedBuffer>();
    const ComPtr<IMFSample> sample = MakeFrameSample(MakeFrame(), timeHns);
    // The ordinary sample serves for its time alone. Its buffer gives way to the gated one, which
    // holds an equal frame.
    sample->RemoveAllBuffers();
    sample->AddBuffer(buffer.Get());
    decoder.Feed(sample.Get());
    // From here on a decode thread is known to be inside Lock, so the caller can rely on this
    // frame being in flight until it opens the gate.
    EXPECT_TRUE(buffer->entered.Wait(45'000));
    return buffer;
}

void FeedFrames(DecoderClient& decoder, const Times& times) {
    for (const int64_t timeHns : times) decoder.Feed(MakeFrameSample(MakeFrame(), timeHns).Get());
}

Times ListTimes(const Samples& samples, bool discontinuousOnly = false) {
    Times times;
    for (const ComPtr<IMFSample>& sample : samples) {
        if (!discontinuousOnly || ReadNumber(sample.Get(), MFSampleExtension_Discontinuity))
            times.push_back(ReadSampleTime(sample));
    }
    return times;
}

// Answers an offer that the transform has not made, or has withdrawn. A sample comes out only with the
// time of its frame.
HRESULT TakeUnoffered(DecoderClient& decoder) {
    ComPtr<IMFSample> placeholder;
    ThrowIfFailed(CreateSampleWithBuffer(64, placeholder));
    MFT_OUTPUT_DATA_BUFFER output = {.pSample = placeholder.Get()};
    DWORD status = 0;
    const HRESULT result = decoder->ProcessOutput(0, 1, &output, &status);
    LONGLONG timeHns = 0;
    // A new sample has no time, and GetSampleTime fails on it. The placeholder must therefore have
    // a time exactly when the call succeeded; a refused call that had written to it would show
    // here.
    EXPECT_EQ(SUCCEEDED(placeholder->GetSampleTime(&timeHns)), SUCCEEDED(result));
    return result;
}

Times CountFrom(int64_t first, size_t count) {
    Times times(count);
    std::iota(times.begin(), times.end(), first);
    return times;
}

// Feeds whatever is asked for, and takes one output whenever the transform has come to rest: a pipeline
// that plays more slowly than the transform decodes. It presents a frame once it holds that many later ones.
Times Play(DecoderClient& decoder, const Times& times, size_t lookAhead) {
    Samples outputs;
    size_t fedCount = 0;
    EXPECT_TRUE(WaitUntil([&] {
        // Input goes first. An output is taken only with no request pending and no decode running,
        // so the transform gets as far ahead as it can and its limits are really reached.
        if (decoder.CountInputRequests() > 0) {
            FeedFrames(decoder, {times[fedCount++]});
        } else if (decoder.ReadCounters().inFlight == 0 && decoder.CountOutputOffers() > 0) {
            outputs.push_back(decoder.Take());
            // With a lookAhead of 3, the fourth output, time 3, makes rbegin()[3] the one with
            // time 0, which is then presented. The last lookAhead frames are never presented in
            // this loop.
            if (outputs.size() > lookAhead)
                decoder->GetSink()->PresentFrameAtTime(ReadSampleTime(outputs.rbegin()[lookAhead]));
        }
        return fedCount == times.size();
    }));
    std::ranges::copy(decoder.Drain(), std::back_inserter(outputs));
    return ListTimes(outputs);
}

class DecoderStreaming : public testing::Test {
protected:
    // Uses the client's default hints, 3 decode threads and 5 queued outputs, on which numbers in
    // the tests below depend.
    DecoderStreaming() { decoder_.Start(MakeVideoType(kHap1).Get()); }

    DecoderClient decoder_;
};

TEST_F(DecoderStreaming, FramesLeaveInInputOrderWhicheverDecodesFirst) {
    // Braces evaluate from left to right, so the frames go in as 1, 2, 3. Each call returns with
    // its frame held, and together they occupy the three decode threads.
    const ComPtr<GatedBuffer> buffers[] = {FeedGated(decoder_, 1), FeedGated(decoder_, 2),
                                           FeedGated(decoder_, 3)};
    EXPECT_EQ(decoder_.ReadCounters().inFlight, 3);
    EXPECT_EQ(decoder_->ProcessInput(0, MakeFrameSample(MakeFrame(), 9).Get(), 0), MF_E_NOTACCEPTING);
    // The gates open from the last frame to the first. Frames 3 and 2 finish early but must not
    // count as queued while frame 1 is still decoding, so the count is 0 before each opening.
    for (const int index : {2, 1, 0}) {
        EXPECT_EQ(decoder_.ReadCounters().queued, 0);
        buffers[index]->gate.Set();
        ASSERT_TRUE(buffers[index]->left.Wait(45'000));
    }
    FeedFrames(decoder_, {4});
    ASSERT_TRUE(WaitUntil([&] { return decoder_.ReadCounters().queued == 4; }));
    // Four finished frames are not yet offered. The fifth, fed below, brings the offers for all
    // five.
    EXPECT_EQ(decoder_.CountOutputOffers(), 0);

    const ComPtr<IMFSample> marked = MakeFrameSample(MakeFrame(), 5);
    marked->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
    marked->SetSampleDuration(7);
    decoder_.Feed(marked.Get());
    Samples outputs(5);
    std::ranges::generate(outputs, [&] { return decoder_.Take(); });
    EXPECT_EQ(ListTimes(outputs), CountFrom(1, 5));
    // Frame 1 is marked as the first of the stream, frame 5 because its input carried the mark.
    EXPECT_EQ(ListTimes(outputs, true), Times({1, 5}));

    int64_t durationHns = 0;
    outputs[4]->GetSampleDuration(&durationHns);
    EXPECT_EQ(durationHns, 7);
    EXPECT_EQ(MediaBufferLock(outputs[4].Get()).Data().size(), 64u);
}

TEST_F(DecoderStreaming, ADrainDeliversEveryFrameOfAShortClip) {
    // These counts stay below the five frames that bring offers on their own, so the drain has to
    // release what is there. With 0 frames it must still complete.
    for (const size_t count : {0, 1, 4}) {
        FeedFrames(decoder_, CountFrom(0, count));
        ASSERT_TRUE(WaitUntil([&] { return decoder_.ReadCounters().inFlight == 0; }));
        EXPECT_EQ(ListTimes(decoder_.Drain()), CountFrom(0, count));
        // A drain leaves no input requests, so the next round needs a new start of stream before
        // it can feed.
        decoder_.Restart();
    }
}

TEST_F(DecoderStreaming, TakingAFrameThatWasNotOfferedIsUnexpectedAndTakesNothing) {
    FeedFrames(decoder_, {7});
    ASSERT_TRUE(WaitUntil([&] { return decoder_.ReadCounters().queued == 1; }));
    // The frame is finished and queued, but without an offer it may not be handed out. The drain
    // below proves that the refused call did not use it up.
    EXPECT_EQ(TakeUnoffered(decoder_), E_UNEXPECTED);
    EXPECT_EQ(ListTimes(decoder_.Drain()), Times({7}));
}

TEST_F(DecoderStreaming, SkippedAndDamagedSamplesAreCounted) {
    // In this mode one frame in three is decoded: of 1 to 6, frames 3 and 6 remain and four are
    // dropped.
    decoder_->SetDropMode(MF_DROP_MODE_2);
    FeedFrames(decoder_, CountFrom(1, 6));
    decoder_->SetDropMode(MF_DROP_MODE_NONE);
    for (int count = 0; count < 9; ++count) decoder_.Feed(MakeFrameSample({9, 0, 0, 0xBB}, 7).Get());
    // With 3 and 6 these make five good frames, enough for offers to begin. The nine damaged
    // samples contribute none, although each was accepted as input.
    FeedFrames(decoder_, {8, 9, 10});
    const Samples outputs = {decoder_.Take(), decoder_.Take()};
    EXPECT_EQ(ListTimes(outputs), Times({3, 6}));
    // Frame 6 follows skipped frames, so it has to be marked as a discontinuity. Frames 8 to 10
    // are not taken yet.
    EXPECT_EQ(ListTimes(outputs, true).back(), 6);
    EXPECT_EQ(ListTimes(decoder_.Drain()), Times({8, 9, 10}));
    EXPECT_EQ(decoder_.ReadCounters().dropped, 4 + 9);
}

TEST(DecoderScrubbing, AtRateZeroOneFrameIsInHandAtATime) {
    DecoderClient decoder;
    // Rate and drop mode are set before the start, so they hold from the first frame.
    decoder->SetRate(FALSE, 0.0f);
    decoder->SetDropMode(MF_DROP_MODE_5);
    decoder.Start(MakeVideoType(kHap1).Get());
    for (const int64_t timeHns : {1, 2, 3}) {
        FeedFrames(decoder, {timeHns});
        // One frame is offered at once here, without waiting for five, and the drop mode skips
        // none of the three. The next request must not come before Take, which is why the loop's
        // next Feed can rely on it.
        ASSERT_TRUE(WaitUntil([&] { return decoder.CountOutputOffers() > 0; }));
        EXPECT_EQ(decoder.CountInputRequests(), 0);
        EXPECT_EQ(ReadSampleTime(decoder.Take()), timeHns);
    }
}

// A host may seek or loop with a flush and a start of stream alone, and need not end streaming.
TEST(DecoderFlush, DiscardsEverythingUntilTheNextStart) {
    const std::vector<MFT_MESSAGE_TYPE> restarts[] = {
        {MFT_MESSAGE_NOTIFY_START_OF_STREAM},
        {MFT_MESSAGE_NOTIFY_END_STREAMING, MFT_MESSAGE_NOTIFY_START_OF_STREAM},
        {MFT_MESSAGE_NOTIFY_END_STREAMING, MFT_MESSAGE_NOTIFY_BEGIN_STREAMING,
         MFT_MESSAGE_NOTIFY_START_OF_STREAM}};
    for (const std::vector<MFT_MESSAGE_TYPE>& restart : restarts) {
        SCOPED_TRACE(testing::Message() << restart.size() << " messages after the flush");
        DecoderClient decoder;
        decoder.Start(MakeVideoType(kHap1).Get());
        FeedFrames(decoder, {1, 2});
        ASSERT_TRUE(WaitUntil([&] { return decoder.ReadCounters().queued == 2; }));
        // The flush meets both kinds of frame: 1 and 2 finished and queued, 3 still inside its
        // decode thread.
        const auto running = FeedGated(decoder, 3);
        decoder.Send({MFT_MESSAGE_COMMAND_FLUSH});
        EXPECT_EQ(decoder.ReadCounters().queued, 0);
        EXPECT_EQ(TakeUnoffered(decoder), E_UNEXPECTED);
        // Input stays refused between the flush and the next start of stream.
        EXPECT_EQ(decoder->ProcessInput(0, MakeFrameSample(MakeFrame(), 9).Get(), 0), MF_E_NOTACCEPTING);

        for (const MFT_MESSAGE_TYPE message : restart) decoder.Send({message});
        EXPECT_TRUE(WaitUntil([&] { return decoder.CountInputRequests() > 0; }));
        // The discarded decode holds up no later frame.
        FeedFrames(decoder, {11, 12});
        // The gate is still closed, so 11 and 12 finish while the old decode of frame 3 occupies a
        // thread.
        ASSERT_TRUE(WaitUntil([&] { return decoder.ReadCounters().queued == 2; }));
        running->gate.Set();
        EXPECT_EQ(ListTimes(decoder.Drain()), Times({11, 12}));
        // Three frames were lost to the flush, yet the counter reads 1: it does not count every
        // frame that a flush discards.
        EXPECT_EQ(decoder.ReadCounters().dropped, 1);
    }
}

TEST(DecoderFlush, BeforeTheFirstStartHoldsNothingUp) {
    DecoderClient decoder;
    decoder.SetTypes(MakeVideoType(kHap1).Get());
    // No stream has started, so there is nothing to discard. The flush must not leave the
    // transform refusing input after the start that follows.
    decoder.Send(
        {MFT_MESSAGE_COMMAND_FLUSH, MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, MFT_MESSAGE_NOTIFY_START_OF_STREAM});
    FeedFrames(decoder, {1, 2});
    EXPECT_EQ(ListTimes(decoder.Drain()), Times({1, 2}));
}

// A host may still hold events from before a flush and answer them after it.
TEST_F(DecoderStreaming, AnswersToEventsFromBeforeAFlushTakeNothing) {
    FeedFrames(decoder_, CountFrom(1, 5));
    // Both kinds of event must be outstanding before the flush, since each is answered late below.
    // The client forgets them at the flush, so the answers go to the transform directly.
    ASSERT_TRUE(
        WaitUntil([&] { return decoder_.CountOutputOffers() > 0 && decoder_.CountInputRequests() > 0; }));
    decoder_.Send({MFT_MESSAGE_COMMAND_FLUSH});
    EXPECT_EQ(decoder_->ProcessInput(0, MakeFrameSample(MakeFrame(), 9).Get(), 0), MF_E_NOTACCEPTING);
    EXPECT_EQ(TakeUnoffered(decoder_), E_UNEXPECTED);

    decoder_.Send({MFT_MESSAGE_NOTIFY_START_OF_STREAM});
    // A new start brings requests for input, but does not make an old offer valid again.
    EXPECT_EQ(TakeUnoffered(decoder_), E_UNEXPECTED);
    FeedFrames(decoder_, {11});
    ASSERT_TRUE(WaitUntil([&] { return decoder_.ReadCounters().queued == 1; }));
    // The new frame waits for an offer of its own.
    EXPECT_EQ(TakeUnoffered(decoder_), E_UNEXPECTED);
    FeedFrames(decoder_, {12});
    EXPECT_EQ(ListTimes(decoder_.Drain()), Times({11, 12}));
}

// Each decode thread and each queued frame holds a picture; a careless hint must not exhaust memory.
TEST(DecoderHints, AreBounded) {
    DecoderClient decoder(64, 1000);
    // Counted after the constructor, so that threads already running, Media Foundation's among
    // them, belong to the baseline. The decoder's own appear with Start.
    const int threadCount = CountThreads();
    decoder.Start(MakeVideoType(kHap1).Get());
    // The hint of 64 threads comes down to 16. With the default hint of 3 the same sum, in the
    // shutdown test below, is 8 + 3 + 1.
    EXPECT_EQ(CountThreads(), threadCount + 8 + 16 + 1);
    const auto sink = std::static_pointer_cast<Quen::VideoTransforms::VideoSinkBase>(decoder->GetSink());
    // One picture for each of the 16 decode threads and 16 for the queue, to which the hint of
    // 1000 has been cut.
    EXPECT_EQ(sink->Pool().MaximumFrameCount(), 16 + 16);
}

TEST(DecoderPacing, NoPictureIsLostToAPipelineThatHoldsFramesBack) {
    const struct {
        int32_t threads, queued;
        // The cases include a pipeline that holds back more frames than the queue takes (7 against
        // 5), a queue of one, and hints of 0 and -1, which must still give a working decoder.
        size_t lookAhead;
    } cases[] = {{3, 5, 3}, {3, 5, 7}, {3, 1, 3}, {8, 2, 4}, {0, -1, 1}};
    for (const auto& [threads, queued, lookAhead] : cases) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << queued << " queued");
        DecoderClient decoder(threads, queued);
        decoder.Start(MakeVideoType(kHap1).Get());
        for (const int64_t startHns : {100, 0}) {  // the seek back leaves later frames on the ready list
            EXPECT_EQ(Play(decoder, CountFrom(startHns, 24), lookAhead), CountFrom(startHns, 24));
            decoder.Restart();
        }
        // Covers both runs, before and after the seek back: a frame may not come out with its time
        // alone, its picture having been dropped.
        EXPECT_EQ(decoder.ReadCounters().dropped, 0);
    }
}

TEST_F(DecoderStreaming, TimesRunOnWhenNobodyPresents) {
    // A lookAhead of 100 is never reached with 20 frames, so Play presents nothing and no picture
    // is released.
    EXPECT_EQ(Play(decoder_, CountFrom(0, 20), 100), CountFrom(0, 20));
    // The pictures run out after 3 + 5 = 8 frames, one for each decode thread and queue place. The
    // other 12 count as dropped, yet their times still come out.
    EXPECT_EQ(decoder_.ReadCounters().dropped, 20 - 8);
}

TEST_F(DecoderStreaming, ANewInputTypeLeavesTheOldSinkToThoseWhoUseIt) {
    FeedFrames(decoder_, {1});
    const auto running = FeedGated(decoder_, 2);
    // A weak pointer watches the old sink without keeping it alive, which the last check depends
    // on.
    const std::weak_ptr oldSink = decoder_->GetSink();
    // A picture of 16 x 4 also has four blocks, so MakeFrame fits the new type as well. There is
    // no flush here, so frames 1 and 2 must survive the change.
    decoder_.Start(MakeVideoType(kHap1, 16, 4).Get());
    EXPECT_EQ(decoder_->GetSink()->GetWidth(), 16);
    EXPECT_FALSE(oldSink.expired());
    running->gate.Set();
    FeedFrames(decoder_, {3});
    EXPECT_EQ(ListTimes(decoder_.Drain()), Times({1, 2, 3}));
    // The drained samples were temporaries and are gone by now. The wait allows for a decode
    // thread that lets go of the sink a little later.
    EXPECT_TRUE(WaitUntil([&] { return oldSink.expired(); }));
}

TEST(DecoderLifetime, ShutdownOrReleaseInMidDecodeEndsEveryThread) {
    for (const bool shutsDown : {true, false}) {
        // The optional lets the test destroy the client at a chosen point. The reference below
        // must not be used after the reset.
        std::optional<DecoderClient> client(std::in_place);
        DecoderClient& decoder = *client;
        const int threadCount = CountThreads();
        decoder.Start(MakeVideoType(kHap1).Get());
        EXPECT_EQ(CountThreads(), threadCount + 8 + 3 + 1);
        const auto running = FeedGated(decoder, 1);
        FeedFrames(decoder, {2, 3});
        // Opened just before the end, so that the shutdown or release is likely to meet decodes
        // still under way.
        running->gate.Set();
        if (shutsDown) {
            MFSHUTDOWN_STATUS status = MFSHUTDOWN_INITIATED;
            EXPECT_EQ(decoder->GetShutdownStatus(&status), MF_E_INVALIDREQUEST);
            EXPECT_EQ(decoder->Shutdown(), S_OK);
            EXPECT_EQ(decoder->GetShutdownStatus(&status), S_OK);
            EXPECT_EQ(status, MFSHUTDOWN_COMPLETED);
            EXPECT_EQ(decoder->BeginGetEvent(nullptr, nullptr), MF_E_SHUTDOWN);
            // Send throws on failure, so this also checks that messages are still accepted after a
            // shutdown.
            decoder.Send({MFT_MESSAGE_NOTIFY_START_OF_STREAM, MFT_MESSAGE_COMMAND_DRAIN});
            // Shutdown ends the 3 decode threads and one more; the remaining 8 go when the client
            // is released.
            EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threadCount + 8; }));
        }
        client.reset();
        EXPECT_TRUE(WaitUntil([&] { return CountThreads() == threadCount; }));
        running->AddRef();
        // Release returns the references left. A result of 1 means that the test's own pointer is
        // the last, so the decoder has kept neither the sample nor its buffer.
        EXPECT_EQ(running->Release(), 1u);
    }
}

TEST(DecoderPassThrough, HandsOnTheVerySamplesItIsGiven) {
    DecoderClient decoder;
    ComPtr<IMFMediaType> type;
    decoder->GetInputAvailableType(0, 16, &type);
    type = MakeVideoType(MFVideoFormat_NV12);
    decoder.Start(type.Get());
    const Samples samples = {MakeFrameSample({1}, 1), MakeFrameSample({2}, 2), MakeFrameSample({3}, 3)};

    decoder.Feed(samples[0].Get());
    // One sample is held at a time: until it is taken, both a second input and a change of type
    // are refused.
    EXPECT_EQ(decoder->ProcessInput(0, samples[1].Get(), 0), MF_E_NOTACCEPTING);
    EXPECT_EQ(decoder->SetInputType(0, type.Get(), 0),
              MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING);
    // Compares the objects, not their contents. Take returns the transform's own sample only when
    // no buffer size is asked for, so this covers that too.
    EXPECT_EQ(decoder.Take().Get(), samples[0].Get());

    decoder.Feed(samples[1].Get());
    // The flush discards the sample with time 2, which is why the drain yields just the one fed
    // after it.
    decoder.Restart();
    decoder.Feed(samples[2].Get());
    const Samples rest = decoder.Drain();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].Get(), samples[2].Get());

    // A discarded sample does not stop the offers.
    EXPECT_EQ(decoder->ProcessInput(0, samples[0].Get(), 0), MF_E_NOTACCEPTING);
    decoder.Restart();
    decoder.Feed(samples[0].Get());
    ASSERT_TRUE(WaitUntil([&] { return decoder.CountOutputOffers() == 1; }));
    MFT_OUTPUT_DATA_BUFFER output = {};
    DWORD status = 0;
    // With no sample supplied, this flag asks the transform to throw its output away, and that
    // counts as success.
    EXPECT_EQ(decoder->ProcessOutput(MFT_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER, 1, &output, &status), S_OK);
    EXPECT_FALSE(output.pSample);
    decoder.Feed(samples[1].Get());
    // The direct call to ProcessOutput did not lower the client's count, so the first offer still
    // counts and the new one makes 2.
    EXPECT_TRUE(WaitUntil([&] { return decoder.CountOutputOffers() == 2; }));
}

}  // namespace
}  // namespace Pelora::Testing
