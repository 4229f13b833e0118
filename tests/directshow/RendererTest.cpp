/*
 * Tests BaseRenderer against a clock that is moved by hand, so that waiting, lateness and
 * statistics come out in exact numbers. Samples go from source_ into a CountingRenderer, which
 * counts those cued and those rendered. A push blocks while its sample is cued or not yet due, so
 * tests that must act meanwhile push from another thread and collect the result later.
 * Run(kStartHns) puts stream time 0 at the clock's start, after which streamTimeHns is the stream
 * time itself.
 */
#include "platform/directshow/BaseRenderer.h"
#include "tests/directshow/FilterTest.h"
#include "tests/support/Wait.h"

#include <future>

namespace Pelora::Testing {
namespace {

constexpr int64_t kStartHns = 70'000'000;
// One millisecond, in units of 100 ns.
constexpr int64_t kFrameHns = 10'000;

// Stands still until it is moved.
class ManualClock final : public ComObject<IReferenceClock> {
public:
    STDMETHODIMP GetTime(REFERENCE_TIME* time) override {
        ++readCount;
        *time = kStartHns + streamTimeHns;
        return S_OK;
    }
    // With no advice to be had, the renderer is left to read the time over and over, which is what
    // IsWatched looks for.
    STDMETHODIMP AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override { return E_NOTIMPL; }
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Unadvise(DWORD_PTR) override { return E_NOTIMPL; }

    // True once somebody has looked again and again, and so is waiting.
    bool IsWatched() {
        const int before = readCount;
        return WaitUntil([&] { return readCount > before + 6; });
    }

    std::atomic<int64_t> streamTimeHns = 0;
    std::atomic<int> readCount = 0;
};

class CountingRenderer final : public BaseRenderer {
public:
    CountingRenderer() : BaseRenderer(GUID_NULL), pin_(*this, L"In") {}

    std::atomic<int> cued = 0;
    std::atomic<int> rendered = 0;
    DWORD renderMilliseconds = 0;

private:
    RendererInputPin& InputPin() override { return pin_; }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT SetMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    void OnReceiveFirstSample(IMediaSample*) override { ++cued; }
    HRESULT DoRenderSample(IMediaSample*) override {
        if (renderMilliseconds > 0) Sleep(renderMilliseconds);
        ++rendered;
        return S_OK;
    }

    RendererInputPin pin_;
};

class RendererTest : public FilterTest {
protected:
    void SetUp() override {
        ASSERT_EQ(Connect(renderer_.Get(), {MakeVideoType(MEDIASUBTYPE_RGB32, 4, 4)}), S_OK);
        renderer_->SetSyncSource(clock_.Get());
        events_ = QueryAs<IMediaEvent>(graph_);
        // Lets the renderer's own EC_COMPLETE through to the queue, where the graph would
        // otherwise hold it back until all its streams are complete.
        events_->CancelDefaultHandling(EC_COMPLETE);
    }

    std::future<HRESULT> PushAside(int64_t startHns, bool isPreroll = false) {
        return std::async(std::launch::async, [=, this] {
            return source_->Push({.startHns = startHns, .durationHns = kFrameHns, .isPreroll = isPreroll});
        });
    }

    // During a pause S_OK means that a sample or the end of the stream has arrived, and
    // VFW_S_STATE_INTERMEDIATE that the renderer still waits for one.
    HRESULT AwaitState(DWORD milliseconds) {
        FILTER_STATE state = State_Stopped;
        return renderer_->GetState(milliseconds, &state);
    }

    int TakeCompletions() {
        int count = 0;
        LONG code = 0;
        for (LONG_PTR first = 0, second = 0; events_->GetEvent(&code, &first, &second, 0) == S_OK;) {
            count += code == EC_COMPLETE;
        }
        return count;
    }

    ComPtr<CountingRenderer> renderer_ = MakeCom<CountingRenderer>();
    ComPtr<ManualClock> clock_ = MakeCom<ManualClock>();
    ComPtr<IMediaEvent> events_;
};

TEST_F(RendererTest, CuesOneSampleWhilePausedAndLetsGoOfItOnFlushRunAndStop) {
    EXPECT_EQ(PushAside(0).get(), VFW_E_WRONG_STATE);
    EXPECT_EQ(renderer_->Pause(), S_FALSE);
    // This preroll sample ends at 0, so it is accepted without being cued. The next one runs from
    // -5000 to 5000 and is cued in spite of its preroll flag, because it reaches past 0.
    EXPECT_EQ(PushAside(-kFrameHns, true).get(), S_OK);
    EXPECT_EQ(AwaitState(0), VFW_S_STATE_INTERMEDIATE);

    auto push = PushAside(-kFrameHns / 2, true);
    EXPECT_EQ(AwaitState(INFINITE), S_OK);
    source_->Output().DeliverBeginFlush();
    EXPECT_EQ(push.get(), S_FALSE);
    EXPECT_EQ(PushAside(0).get(), S_FALSE);
    source_->Output().DeliverEndFlush();
    EXPECT_EQ(AwaitState(0), VFW_S_STATE_INTERMEDIATE);

    push = PushAside(0);
    EXPECT_EQ(AwaitState(INFINITE), S_OK);
    EXPECT_EQ(renderer_->rendered, 0);
    renderer_->Run(kStartHns);
    EXPECT_EQ(push.get(), S_OK);

    push = PushAside(kFrameHns);
    EXPECT_TRUE(clock_->IsWatched());
    renderer_->Stop();
    EXPECT_EQ(push.get(), S_FALSE);
    // The two are the preroll sample that crossed 0 and the sample at 0; the last one came while
    // the renderer ran and does not count as cued.
    EXPECT_EQ(renderer_->cued, 2);
    EXPECT_EQ(renderer_->rendered, 1);
}

TEST_F(RendererTest, RendersAndCompletesByTheClock) {
    renderer_->Run(kStartHns);
    auto push = PushAside(kFrameHns);
    EXPECT_TRUE(clock_->IsWatched());
    EXPECT_EQ(renderer_->rendered, 0);
    clock_->streamTimeHns = kFrameHns + 7;
    EXPECT_EQ(push.get(), S_OK);
    EXPECT_EQ(renderer_->rendered, 1);
    EXPECT_EQ(source_->Output().reportedLateHns, 7);

    auto end = std::async(std::launch::async, [&] { return source_->Output().DeliverEndOfStream(); });
    EXPECT_TRUE(clock_->IsWatched());
    EXPECT_EQ(TakeCompletions(), 0);
    // The last sample lasts from 10000 to 20000, and completion waits for its end although the
    // stream has already ended.
    clock_->streamTimeHns = 2 * kFrameHns;
    end.get();
    EXPECT_EQ(TakeCompletions(), 1);
    EXPECT_EQ(PushAside(0).get(), VFW_E_SAMPLE_REJECTED_EOS);
}

TEST_F(RendererTest, KeepsStatisticsOfItsTiming) {
    constexpr int64_t kMillisecondHns = 10'000;
    renderer_->Run(kStartHns);
    for (const auto& [due, late] : {std::pair(0, 0), {40, 6}, {80, 0}}) {
        clock_->streamTimeHns = (due + late) * kMillisecondHns;
        ASSERT_EQ(PushAside(due * kMillisecondHns).get(), S_OK);
    }
    const auto quality = QueryAs<IQualProp>(renderer_->AsUnknown());
    ASSERT_TRUE(quality);
    // Two intervals in 80 ms make 25 frames a second, given in hundredths. The samples were drawn
    // at 0, 46 and 80 ms, so the intervals 46 and 34 deviate by sqrt(72 / 1) = 8.5, cut to 8. The
    // offsets 0, 6 and 0 average 2 and deviate by sqrt(24 / 2) = 3.5, cut to 3.
    const std::pair<HRESULT (IQualProp::*)(int*), int> figures[] = {
        {&IQualProp::get_FramesDrawn, 3},     {&IQualProp::get_FramesDroppedInRenderer, 0},
        {&IQualProp::get_AvgFrameRate, 2500}, {&IQualProp::get_Jitter, 8},
        {&IQualProp::get_AvgSyncOffset, 2},   {&IQualProp::get_DevSyncOffset, 3}};
    for (const auto& [getter, expected] : figures) {
        int figure = -1;
        EXPECT_EQ((quality.Get()->*getter)(&figure), S_OK);
        EXPECT_EQ(figure, expected);
    }
}

TEST_F(RendererTest, AStreamThatEndsDuringAPauseCompletesWhenItRuns) {
    renderer_->Pause();
    source_->Output().DeliverEndOfStream();
    // The end of the stream completes the pause although no sample came.
    EXPECT_EQ(AwaitState(0), S_OK);
    EXPECT_EQ(TakeCompletions(), 0);
    renderer_->Run(kStartHns);
    EXPECT_EQ(TakeCompletions(), 1);
}

TEST_F(RendererTest, DropsOverdueSamplesOnlyWhenRenderingIsTheCause) {
    renderer_->Run(kStartHns);
    clock_->streamTimeHns = 1'000'000'000;
    renderer_->renderMilliseconds = 20;
    const auto countRendered = [&](int64_t durationHns) {
        renderer_->rendered = 0;
        for (int index = 0; index < 20; ++index) source_->Push({.startHns = 0, .durationHns = durationHns});
        return renderer_->rendered.load();
    };
    // Each sample starts 100 s behind the clock. Rendering takes 20 ms, which keeps up with
    // samples of 90 s, so none is dropped; it cannot keep up with samples of 1 ms, so some are.
    // The last check shows that dropping does not go on for good.
    EXPECT_EQ(countRendered(900'000'000), 20);
    EXPECT_LT(countRendered(kFrameHns), 20);
    EXPECT_TRUE(WaitUntil([&] { return countRendered(kFrameHns) > 0; }));
}

}  // namespace
}  // namespace Pelora::Testing
