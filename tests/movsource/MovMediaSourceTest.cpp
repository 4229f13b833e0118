/*
 * Drives a media source as a player would and checks the events that come back. Calls such as
 * Start and RequestSample are queued and carried out later, so a test makes a call and then takes
 * the next event from the queue of the source or of a stream. Those queues are strictly ordered,
 * so an event too many shows up as a mismatch at the next Expect. Play has to come first, since it
 * sets the source, presentation and streams that the other helpers use.
 */
#include "PeloraVideoDesktop/movsource/MovMediaSource.h"

#include "platform/PropVariant.h"
#include "tests/movsource/MovSoundWriter.h"
#include "tests/movsource/OpenedMovSource.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

// Times are in units of 100 nanoseconds: 400,000 of them are 40 ms, or 25 frames a second. The
// five frames start at 0, 400,000 and so on up to 1,600,000.
constexpr int64_t kFrameHns = 400'000;
const MovClip kClip = MakeCountingClip(5);

TestBox MakeFileWithSound() {
    TestBox file = MakeMovBoxes(kClip);
    AddSoundTrack(file, kClip);
    return file;
}

// The next event, which must be the one named. A wrong one ends the test.
ComPtr<IMFMediaEvent> Expect(IMFMediaEventGenerator* generator, MediaEventType type, HRESULT status = S_OK) {
    ComPtr<IMFMediaEvent> event;
    MediaEventType actualType = MEUnknown;
    HRESULT actualStatus = S_OK;
    // Polling without blocking turns a missing event into a failed test instead of a hang:
    // actualType then stays MEUnknown and the throw below follows.
    if (WaitUntil([&] { return generator->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event) == S_OK; })) {
        event->GetType(&actualType);
        event->GetStatus(&actualStatus);
    }
    if (actualType != type)
        throw std::runtime_error(std::to_string(actualType) + " for " + std::to_string(type));
    // A wrong status is only recorded, as the order of the events is still intact and the test can
    // go on.
    EXPECT_EQ(actualStatus, status);
    return event;
}

template <class Interface>
ComPtr<Interface> ObjectOf(const ComPtr<IMFMediaEvent>& event) {
    PropVariant value;
    event->GetValue(&value);
    return QueryAs<Interface>(value.punkVal);
}

class MovMediaSourceTest : public testing::Test {
protected:
    // Opens the file and starts both of its streams from the beginning.
    void Play(const TestBox& file = MakeFileWithSound()) {
        source = opened.emplace(WriteTemporary("clip.mov", file.Write())).source.Get();
        ThrowIfFailed(source->CreatePresentationDescriptor(&presentation));
        EXPECT_EQ(Start(), S_OK);
        // The source announces its streams in the order of the presentation, so the first is the
        // video and the second the sound. Swapping these lines would swap the two members.
        video = ObjectOf<IMFMediaStream>(Expect(source, MENewStream));
        sound = ObjectOf<IMFMediaStream>(Expect(source, MENewStream));
        Expect(source, MESourceStarted);
        ExpectOnStreams(MEStreamStarted);
    }

    // The empty default position means the current one: the beginning on the first start, and
    // where playback stood after a pause.
    HRESULT Start(const PropVariant& position = {}) {
        return source->Start(presentation.Get(), nullptr, &position);
    }

    void ExpectOnStreams(MediaEventType type) {
        Expect(video.Get(), type);
        Expect(sound.Get(), type);
    }

    // Once the streams exist, a start reports them as updated rather than new. Source and streams
    // have separate queues, so the order between a stream event and a source event is not checked
    // here.
    ComPtr<IMFMediaEvent> ExpectRestart(MediaEventType sourceEvent, MediaEventType streamEvent) {
        Expect(source, MEUpdatedStream);
        Expect(source, MEUpdatedStream);
        ExpectOnStreams(streamEvent);
        return Expect(source, sourceEvent);
    }

    ComPtr<IMFSample> ExpectFrame(int number, bool isDiscontinuity) {
        const auto sample = ObjectOf<IMFSample>(Expect(video.Get(), MEMediaSample));
        LONGLONG timeHns = -1;
        sample->GetSampleTime(&timeHns);
        EXPECT_EQ(timeHns, number * kFrameHns);
        // The bytes identify the frame independently of its time, so a right time on the wrong
        // data is caught too.
        EXPECT_TRUE(std::ranges::equal(MediaBufferLock(sample.Get()).Data(), kClip.frames[number]));
        EXPECT_EQ(MFGetAttributeUINT32(sample.Get(), MFSampleExtension_Discontinuity, 0), isDiscontinuity);
        return sample;
    }

    ComPtr<IMFSample> RequestFrame(int number, bool isDiscontinuity) {
        EXPECT_EQ(video->RequestSample(nullptr), S_OK);
        return ExpectFrame(number, isDiscontinuity);
    }

    // Keeps the work queue out, so that several calls are all made before the first is carried out.
    [[nodiscard]] auto HoldOperations() {
        return std::unique_lock(static_cast<Quen::MediaSources::MovMediaSource*>(source)->SourceLock());
    }

    // Owns the source to which the plain pointer below refers. Members are destroyed from the last
    // to the first, so the streams and the presentation are released before it.
    std::optional<OpenedMovSource> opened;
    IMFMediaSource* source = nullptr;
    ComPtr<IMFPresentationDescriptor> presentation;
    ComPtr<IMFMediaStream> video;
    ComPtr<IMFMediaStream> sound;
};

TEST_F(MovMediaSourceTest, PausesResumesSeeksAndStops) {
    Play();
    EXPECT_EQ(MFGetAttributeUINT64(presentation.Get(), MF_PD_DURATION, 0), 5u * kFrameHns);
    RequestFrame(0, true);
    RequestFrame(1, false);

    EXPECT_EQ(source->Pause(), S_OK);
    Expect(source, MESourcePaused);
    ExpectOnStreams(MEStreamPaused);
    // A request during a pause is accepted and kept. Its sample comes only after the restart, with
    // the object passed here attached as its token.
    EXPECT_EQ(video->RequestSample(presentation.Get()), S_OK);
    EXPECT_EQ(Start(), S_OK);
    const auto resumed = ExpectRestart(MESourceStarted, MEStreamStarted);
    // Frames 0 and 1 were sent, so the reported position is the start of frame 1, at 400,000, and
    // not that of the next frame.
    EXPECT_EQ(MFGetAttributeUINT64(resumed.Get(), MF_EVENT_SOURCE_ACTUAL_START, 0), uint64_t{kFrameHns});
    ComPtr<IMFPresentationDescriptor> token;
    ExpectFrame(2, false)->GetUnknown(MFSampleExtension_Token, IID_PPV_ARGS(&token));
    EXPECT_EQ(token.Get(), presentation.Get());

    // A seek goes to the last frame that starts before the position. 800,000 is exactly where
    // frame 2 starts and so gives frame 1, while 800,001 further down gives frame 2.
    EXPECT_EQ(Start(PropVariant(2 * kFrameHns)), S_OK);
    ExpectRestart(MESourceSeeked, MEStreamSeeked);
    RequestFrame(1, true);

    EXPECT_EQ(source->Stop(), S_OK);
    Expect(source, MESourceStopped);
    ExpectOnStreams(MEStreamStopped);
    EXPECT_EQ(video->RequestSample(nullptr), MF_E_MEDIA_SOURCE_WRONGSTATE);
    EXPECT_EQ(source->Pause(), MF_E_INVALID_STATE_TRANSITION);
    // A position given after a stop is answered with a started event, not with a seeked one as
    // during playback.
    EXPECT_EQ(Start(PropVariant(2 * kFrameHns + 1)), S_OK);
    ExpectRestart(MESourceStarted, MEStreamStarted);
    RequestFrame(2, true);
}

TEST_F(MovMediaSourceTest, EndsEachStreamOnceAndThePresentationAfterBoth) {
    Play();
    auto hold = HoldOperations();
    // Five of the eight requests get frames and the sixth meets the end. The other two must add no
    // event, or the stream events expected after the restarts would not be next in the queue.
    for (int request = 0; request < 8; ++request) video->RequestSample(nullptr);
    hold.unlock();
    for (int number = 0; number < 5; ++number) ExpectFrame(number, number == 0);
    Expect(video.Get(), MEEndOfStream);
    EXPECT_EQ(video->RequestSample(nullptr), MF_E_END_OF_STREAM);

    // Two restarts in a row make the video report its end twice more.
    hold.lock();
    Start();
    Start();
    hold.unlock();
    for (int restart = 0; restart < 2; ++restart) {
        ExpectRestart(MESourceStarted, MEStreamStarted);
        Expect(video.Get(), MEEndOfStream);
    }
    // The paused events have to be next in the queues, which shows that no further end came from
    // the video and no end of the presentation while the sound still had samples.
    EXPECT_EQ(source->Pause(), S_OK);
    Expect(source, MESourcePaused);
    ExpectOnStreams(MEStreamPaused);

    EXPECT_EQ(Start(PropVariant(4 * kFrameHns + 1)), S_OK);
    ExpectRestart(MESourceSeeked, MEStreamSeeked);
    RequestFrame(4, true);
    // One sample takes the sound from the new position to its end, so the next request on either
    // stream finds nothing left.
    sound->RequestSample(nullptr);
    Expect(sound.Get(), MEMediaSample);
    for (IMFMediaStream* stream : {video.Get(), sound.Get()}) stream->RequestSample(nullptr);
    ExpectOnStreams(MEEndOfStream);
    Expect(source, MEEndOfPresentation);
}

TEST_F(MovMediaSourceTest, SendsNoSampleOfANewPositionBeforeTheSeekEvent) {
    Play();
    auto hold = HoldOperations();
    // This request belongs to the old position. Were it served with frame 0, or with frame 3 ahead
    // of the seek event, a sample would be first in the video queue and ExpectRestart would throw.
    video->RequestSample(nullptr);
    Start(PropVariant(3 * kFrameHns + 1));
    video->RequestSample(nullptr);
    hold.unlock();
    ExpectRestart(MESourceSeeked, MEStreamSeeked);
    ExpectFrame(3, true);
}

TEST_F(MovMediaSourceTest, ASeekPastTheEndOfTheSoundDoesNotPlayItFromTheOldPosition) {
    TestBox file = MakeMovBoxes(kClip);
    AddSoundTrack(file, MakeCountingClip(3));
    Play(file);
    // The sound has three samples and ends at 1,200,000, before this position of 1,600,000. It
    // then starts from its last sample, at 800,000, rather than from time 0.
    Start(PropVariant(4 * kFrameHns));
    ExpectRestart(MESourceSeeked, MEStreamSeeked);
    sound->RequestSample(nullptr);
    LONGLONG timeHns = 0;
    ObjectOf<IMFSample>(Expect(sound.Get(), MEMediaSample))->GetSampleTime(&timeHns);
    EXPECT_EQ(timeHns, 2 * kFrameHns);
    sound->RequestSample(nullptr);
    Expect(sound.Get(), MEEndOfStream);
}

TEST_F(MovMediaSourceTest, RaisesAnErrorForASampleThatCannotBeRead) {
    TestBox file = MakeFileWithSound();
    // Frame 1 declares a size of almost 4 GB, and the sound is moved to offset 1,048,576, far
    // behind the end of the small file. Opening still succeeds, because the tables are well formed
    // and no sample is read yet.
    file.At("moov/trak/mdia/minf/stbl").Put({"stsz", Big32({0, 0, 5, 8, 0xFFFFF000, 8, 8, 8})});
    file.At("moov").children.back().At("mdia/minf/stbl").Put(MakeTableBox("stco", 1, {1 << 20}));
    Play(file);
    RequestFrame(0, true);
    for (IMFMediaStream* stream : {video.Get(), sound.Get()}) {
        // The request itself succeeds, as the read happens later. The failure arrives as an event
        // of the source, not of the stream.
        EXPECT_EQ(stream->RequestSample(nullptr), S_OK);
        Expect(source, MEError, E_FAIL);
    }
}

TEST_F(MovMediaSourceTest, FollowsTheSelectionAndOffersTwoStreamsAtMost) {
    TestBox file = MakeFileWithSound();
    // Play expects exactly two new streams before the started event, so offering this third track
    // would make it throw.
    file.At("moov").children.push_back(MakeMovTrack(kClip, 3));
    Play(file);
    presentation->DeselectStream(1);
    EXPECT_EQ(Start(), S_OK);
    Expect(source, MEUpdatedStream);
    Expect(source, MESourceStarted);
    EXPECT_EQ(sound->RequestSample(nullptr), S_OK);
    Expect(source, MEError, MF_E_INVALIDREQUEST);
    presentation->DeselectStream(0);
    EXPECT_EQ(Start(), E_INVALIDARG);
    // Both streams are still deselected here, yet the error is about the position: its type is
    // checked before the selection.
    EXPECT_EQ(Start(PropVariant(presentation.Get())), MF_E_UNSUPPORTED_TIME_FORMAT);
}

TEST_F(MovMediaSourceTest, AnswersRateAndKeyFrameQueries) {
    Play();
    ComPtr<IMFRateControl> control;
    ComPtr<IMFSeekInfo> seekInfo;
    EXPECT_EQ(MFGetService(source, GUID_NULL, IID_PPV_ARGS(&control)), MF_E_UNSUPPORTED_SERVICE);
    ASSERT_EQ(MFGetService(source, MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&control)), S_OK);
    ASSERT_EQ(MFGetService(source, MF_SCRUBBING_SERVICE, IID_PPV_ARGS(&seekInfo)), S_OK);
    EXPECT_EQ(control->SetRate(FALSE, 4), S_OK);
    Expect(source, MESourceRateChanged);
    EXPECT_EQ(control->SetRate(FALSE, 5), MF_E_UNSUPPORTED_RATE);
    EXPECT_EQ(control->SetRate(FALSE, -1), MF_E_REVERSE_UNSUPPORTED);
    EXPECT_EQ(control->SetRate(TRUE, 1), MF_E_THINNING_UNSUPPORTED);
    float rate = 0;
    control->GetRate(nullptr, &rate);
    // The three refused calls must have left the rate as it was.
    EXPECT_EQ(rate, 4);

    const struct {
        int64_t timeHns, previousFrame, nextFrame;
    } cases[] = {{0, 0, 1}, {2 * kFrameHns, 1, 2}, {2 * kFrameHns + 1, 2, 3}, {9 * kFrameHns, 4, 4}};
    for (const auto& test : cases) {
        PropVariant position(test.timeHns), previous, next;
        EXPECT_EQ(seekInfo->GetNearestKeyFrames(&GUID_NULL, &position, &previous, &next), S_OK);
        EXPECT_EQ(previous.hVal.QuadPart, test.previousFrame * kFrameHns);
        EXPECT_EQ(next.hVal.QuadPart, test.nextFrame * kFrameHns);
    }
}

TEST_F(MovMediaSourceTest, ShutsDownWithWorkWaitingAndIsThenFreed) {
    Play();
    auto hold = HoldOperations();
    video->RequestSample(nullptr);
    source->Pause();
    // Shuts down while the request and the pause still wait for the lock that this thread holds.
    // They are let go afterwards and then find a source that has ended.
    EXPECT_EQ(source->Shutdown(), S_OK);
    hold.unlock();
    ComPtr<IMFMediaEvent> event;
    ComPtr<IMFMediaSource> owner;
    // GetEvent is called without the no-wait flag, so it must return at once rather than block for
    // an event that can no longer come.
    for (const HRESULT result :
         {source->Shutdown(), Start(), source->Pause(), source->Stop(), source->GetEvent(0, &event),
          video->GetEvent(0, &event), video->RequestSample(nullptr), video->GetMediaSource(&owner)}) {
        EXPECT_EQ(result, MF_E_SHUTDOWN);
    }
    video.Reset();
    sound.Reset();
    // Release answers the count that is left, and 1 is the reference held by the opened object.
    // Waiting work may keep its own a little longer, hence the retries.
    EXPECT_TRUE(WaitUntil([&] { return source->AddRef() && source->Release() == 1; }));
}

}  // namespace
}  // namespace Pelora::Testing
