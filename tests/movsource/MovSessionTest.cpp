// The platform's own media session is the client here: a topology from the plugin's source to a sample
// grabber for each stream, driven through start, pause, stop, seek and rate changes.

#include "platform/PropVariant.h"
#include "tests/movsource/PluginMovSource.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

constexpr int kFrameCount = 25;
// 10,000,000 units of 100 ns divided by the clip's default 25 frames a second, so the 25 frames
// last exactly one second.
constexpr int64_t kFrameHns = 400'000;
const MovClip kClip = MakeCountingClip(kFrameCount);

// Keeps what reaches the sink: the number of each frame, and whether sound came.
class Grabber final : public ComObject<IMFSampleGrabberSinkCallback> {
public:
    // Returns a copy, since samples can arrive on a thread of the session while the test is
    // looking.
    std::vector<int> Frames() const {
        std::lock_guard hold(mutex_);
        return frames_;
    }

    bool HasSound() const {
        std::lock_guard hold(mutex_);
        return hasSound_;
    }

    // Clears the frame numbers alone: once sound has come, HasSound stays true for the rest of the
    // test.
    void Forget() {
        std::lock_guard hold(mutex_);
        frames_.clear();
    }

    // Video and sound share this callback, so the major type tells them apart. A counting clip
    // fills a frame with its own number, which makes the first byte both the number to keep and
    // the key to the expected time: frame 10 must come at 4,000,000. An empty sample is passed
    // over before its first byte would be read.
    STDMETHODIMP OnProcessSample(REFGUID majorType, DWORD, LONGLONG timeHns, LONGLONG, const BYTE* bytes,
                                 DWORD size) override {
        std::lock_guard hold(mutex_);
        if (majorType == MFMediaType_Audio) {
            hasSound_ = true;
        } else if (size != 0) {
            EXPECT_EQ(timeHns, bytes[0] * kFrameHns);
            frames_.push_back(bytes[0]);
        }
        return S_OK;
    }

    STDMETHODIMP OnSetPresentationClock(IMFPresentationClock*) override { return S_OK; }
    STDMETHODIMP OnShutdown() override { return S_OK; }
    STDMETHODIMP OnClockStart(MFTIME, LONGLONG) override { return S_OK; }
    STDMETHODIMP OnClockStop(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockPause(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockRestart(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockSetRate(MFTIME, float) override { return S_OK; }

private:
    // IMFSampleGrabberSinkCallback derives from IMFClockStateSink, so this object answers for that
    // base interface too; other ids go to ComObject.
    void* FindInterface(REFIID id) override {
        if (id == __uuidof(IMFClockStateSink)) return static_cast<IMFClockStateSink*>(this);
        return ComObject::FindInterface(id);
    }

    mutable std::mutex mutex_;
    std::vector<int> frames_;
    bool hasSound_ = false;
};

// The numbers from first to the clip's last frame: CountFrom(19) gives 19 to 24, and CountFrom(25)
// would give an empty list.
std::vector<int> CountFrom(int first) {
    std::vector<int> numbers;
    for (int number = first; number < kFrameCount; ++number) numbers.push_back(number);
    return numbers;
}

class MovSession : public testing::Test {
protected:
    // SetTopology only queues the work, and its outcome comes with the event, so the wait keeps a
    // test from starting before the topology is in place. If the plugin refuses the file, the
    // assertion returns before there is a session.
    void SetUp() override {
        TestBox file = MakeMovBoxes(kClip);
        AddSoundTrack(file, kClip);
        source = plugin.Open(file);
        ASSERT_TRUE(source);
        ThrowIfFailed(MFCreateMediaSession(nullptr, &session));
        ThrowIfFailed(session->SetTopology(0, MakeTopology().Get()));
        Await(MESessionTopologySet);
    }

    // The order matters: Close is asynchronous and has to be reported as done before the session
    // is shut down, and the source is shut down last, when the session no longer uses it. Without
    // a session, SetUp did not get far enough to leave anything to close.
    void TearDown() override {
        if (!session) return;
        session->Close();
        Await(MESessionClosed);
        session->Shutdown();
        source->Shutdown();
    }

    // Builds one branch for each stream, a source node connected straight to a grabber node,
    // whether or not the stream is selected by default. The branches share one Grabber, which is
    // why it sorts samples by major type.
    ComPtr<IMFTopology> MakeTopology() {
        ComPtr<IMFTopology> topology;
        ComPtr<IMFPresentationDescriptor> presentation;
        DWORD count = 0;
        ThrowIfFailed(MFCreateTopology(&topology));
        ThrowIfFailed(source->CreatePresentationDescriptor(&presentation));
        ThrowIfFailed(presentation->GetStreamDescriptorCount(&count));
        for (DWORD index = 0; index < count; ++index) {
            BOOL isSelected = FALSE;
            ComPtr<IMFStreamDescriptor> stream;
            ComPtr<IMFMediaTypeHandler> handler;
            ComPtr<IMFMediaType> type;
            ComPtr<IMFActivate> sink;
            ComPtr<IMFTopologyNode> sourceNode;
            ComPtr<IMFTopologyNode> sinkNode;
            ThrowIfFailed(presentation->GetStreamDescriptorByIndex(index, &isSelected, &stream));
            ThrowIfFailed(stream->GetMediaTypeHandler(&handler));
            ThrowIfFailed(handler->GetCurrentMediaType(&type));
            // The grabber is asked for the stream's own current type, so the two nodes agree
            // without a decoder between them.
            ThrowIfFailed(MFCreateSampleGrabberSinkActivate(type.Get(), grabber.Get(), &sink));
            ThrowIfFailed(MFCreateTopologyNode(MF_TOPOLOGY_SOURCESTREAM_NODE, &sourceNode));
            // A source stream node needs all three attributes: the source, its presentation
            // descriptor and the descriptor of the one stream that it stands for.
            ThrowIfFailed(sourceNode->SetUnknown(MF_TOPONODE_SOURCE, source.Get()));
            ThrowIfFailed(sourceNode->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, presentation.Get()));
            ThrowIfFailed(sourceNode->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, stream.Get()));
            ThrowIfFailed(MFCreateTopologyNode(MF_TOPOLOGY_OUTPUT_NODE, &sinkNode));
            ThrowIfFailed(sinkNode->SetObject(sink.Get()));
            ThrowIfFailed(topology->AddNode(sourceNode.Get()));
            ThrowIfFailed(topology->AddNode(sinkNode.Get()));
            ThrowIfFailed(sourceNode->ConnectOutput(0, sinkNode.Get(), 0));
        }
        return topology;
    }

    // Waits for the session's event of that type, passing over others. A failure that it reports
    // ends the test.
    void Await(MediaEventType wanted) {
        // GetEvent takes an event off the queue, so those passed over are gone: calls must wait
        // for events in the order in which the session sends them. An empty queue gives a failure
        // code instead of blocking, and the predicate is tried again.
        const bool hasCome = WaitUntil([&] {
            ComPtr<IMFMediaEvent> event;
            if (session->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event) != S_OK) return false;
            MediaEventType type = MEUnknown;
            HRESULT status = S_OK;
            event->GetType(&type);
            event->GetStatus(&status);
            if (FAILED(status))
                throw std::runtime_error("event " + std::to_string(type) +
                                         " failed: " + std::to_string(status));
            return type == wanted;
        });
        if (!hasCome) throw std::runtime_error("no event " + std::to_string(wanted));
    }

    // With the default position, playback goes on where it was paused, or begins at the first
    // frame after a stop; the tests below rely on both.
    void Start(const PropVariant& position = {}) {
        ThrowIfFailed(session->Start(&GUID_NULL, &position));
        Await(MESessionStarted);
    }

    void PlayToTheEnd(const PropVariant& position = {}) {
        Start(position);
        Await(MESessionEnded);
    }

    // Plays until a few frames have come, then pauses or stops.
    void Interrupt(HRESULT (STDMETHODCALLTYPE IMFMediaSession::*change)(), MediaEventType changed) {
        Start();
        // Three frames cover 0.12 s of the one-second clip, so a first playback is under way but
        // far from its end when the change comes.
        ASSERT_TRUE(WaitUntil([&] { return grabber->Frames().size() >= 3; }));
        // The member pointer lets Pause and Stop share this path; the caller passes the event that
        // belongs to the chosen method.
        ThrowIfFailed((session.Get()->*change)());
        Await(changed);
    }

    // Declared first and therefore destroyed last: the source, the session and the grabber are
    // released while the plugin object still exists.
    PluginMovSource plugin;
    ComPtr<IMFMediaSource> source;
    ComPtr<IMFMediaSession> session;
    const ComPtr<Grabber> grabber = MakeCom<Grabber>();
};

TEST_F(MovSession, PlaysToTheEndAndAgainFromAPosition) {
    PlayToTheEnd();
    EXPECT_EQ(grabber->Frames(), CountFrom(0));
    EXPECT_TRUE(grabber->HasSound());

    grabber->Forget();
    // 4,000,001 lies one unit inside frame 10, which lasts until 4,400,000, so playback has to
    // begin with the frame that covers the position.
    PlayToTheEnd(PropVariant(10 * kFrameHns + 1));
    EXPECT_EQ(grabber->Frames(), CountFrom(10));
}

TEST_F(MovSession, PausesAndResumesWithoutLosingOrRepeatingAFrame) {
    Interrupt(&IMFMediaSession::Pause, MESessionPaused);
    // The grabber is not cleared after the pause, so the frames from before and after it must
    // together count from 0 to 24, each once.
    PlayToTheEnd();
    EXPECT_EQ(grabber->Frames(), CountFrom(0));
}

TEST_F(MovSession, StopsAndStartsAgainAtAPosition) {
    Interrupt(&IMFMediaSession::Stop, MESessionStopped);
    grabber->Forget();
    // The position, 8,000,000, is exactly where frame 19 ends and frame 20 starts, and frame 19 is
    // expected as well. One unit later, as in the test above with frame 10, the earlier frame is
    // no longer delivered.
    PlayToTheEnd(PropVariant(20 * kFrameHns));
    EXPECT_EQ(grabber->Frames(), CountFrom(19));

    Interrupt(&IMFMediaSession::Stop, MESessionStopped);
    grabber->Forget();
    PlayToTheEnd();
    EXPECT_EQ(grabber->Frames(), CountFrom(0));
}

TEST_F(MovSession, PlaysAtAnotherRate) {
    ComPtr<IMFRateControl> sessionRate;
    ComPtr<IMFRateControl> sourceRate;
    ThrowIfFailed(MFGetService(session.Get(), MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&sessionRate)));
    ThrowIfFailed(MFGetService(source.Get(), MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&sourceRate)));
    // FALSE asks for no thinning, so all frames must still come at double speed. Their timestamps
    // stay on the clip's own timeline, and the time check in the grabber holds unchanged.
    ThrowIfFailed(sessionRate->SetRate(FALSE, 2));
    Await(MESessionRateChanged);
    float rate = 0;
    // The rate was set on the session; reading it from the source shows that the session has
    // passed it on.
    EXPECT_EQ(sourceRate->GetRate(nullptr, &rate), S_OK);
    EXPECT_EQ(rate, 2);
    PlayToTheEnd();
    EXPECT_EQ(grabber->Frames(), CountFrom(0));
}

}  // namespace
}  // namespace Pelora::Testing
