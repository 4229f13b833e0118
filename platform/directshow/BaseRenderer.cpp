/*
 * Renders the samples that the streaming thread delivers, each when the schedule finds it due.
 * Receive holds streamingLock_ throughout, even while it waits. State changes therefore signal the
 * schedule first and only then take that lock, with the filter lock always taken before it. The
 * end of the stream can be reported from EndOfStream or from Run.
 */
#include "platform/directshow/BaseRenderer.h"

#include "platform/MediaTime.h"

namespace Pelora {
namespace {

using Hns = std::chrono::duration<int64_t, std::ratio<1, kHnsPerSecond>>;

// Quality proportions are in thousandths, so this asks for no change of rate and leaves the
// lateness to speak.
constexpr LONG kUnchangedProportion = 1000;

// A missing time stays empty rather than 0, since 0 is a valid stream time.
struct SampleTimes {
    std::optional<int64_t> startHns;
    std::optional<int64_t> stopHns;
    int64_t durationHns = 0;  // 0 when unknown
};

SampleTimes ReadTimes(IMediaSample* sample) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const HRESULT result = sample->GetTime(&start, &stop);
    if (FAILED(result)) return {};
    int64_t duration = 0;
    // Times 400000 and 800000 give a duration of 400000. A missing stop time, a stop before the
    // start or an overflow turns the stop into the start, with the duration unknown.
    if (result != S_OK || __builtin_sub_overflow(stop, start, &duration) || duration < 0)
        return {start, start};
    return {start, stop, duration};
}

}  // namespace

HRESULT BaseRenderer::QueryInterface(REFIID id, void** out) {
    if (id != __uuidof(IMediaSeeking) && id != __uuidof(IMediaPosition))
        return BaseFilter::QueryInterface(id, out);
    if (!out) return E_POINTER;
    *out = nullptr;
    // Keeps two callers from each creating a pass-through.
    std::lock_guard hold(FilterLock());
    if (!seekingPassThrough_) RETURN_IF_FAILED(CreateSeekingPassThrough());
    return seekingPassThrough_->QueryInterface(id, out);
}

HRESULT BaseRenderer::CreateSeekingPassThrough() {
    ComPtr<IUnknown> inner;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_SeekingPassThru, AsUnknown(), CLSCTX_INPROC_SERVER,
                                      __uuidof(IUnknown), reinterpret_cast<void**>(inner.GetAddressOf())));
    // Interfaces of an aggregated object count their references on the outer one, so this pointer
    // is only held briefly. Keeping it would make the renderer hold itself alive.
    const auto passThrough = QueryAs<ISeekingPassThru>(inner);
    RETURN_IF_FAILED(passThrough ? passThrough->Init(FALSE, &InputPin()) : E_NOINTERFACE);
    // Stored only after Init succeeded, so that a failure is tried afresh on the next query.
    seekingPassThrough_ = inner;
    return S_OK;
}

HRESULT BaseRenderer::Stop() {
    std::lock_guard hold(FilterLock());
    // The streaming thread may be waiting in the schedule with streamingLock_ held, so asking for
    // the lock before this could block for good.
    schedule_.Stop();
    WaitForStreamingThread();
    return BaseFilter::Stop();
}

HRESULT BaseRenderer::Pause() {
    std::lock_guard hold(FilterLock());
    RETURN_IF_FAILED(BaseFilter::Pause());
    schedule_.Pause();
    // No sample will ever arrive to complete the pause, so the stream counts as ended.
    if (!InputPin().IsConnected()) schedule_.EndStream(std::nullopt);
    // Only looks, without waiting. S_FALSE tells the caller that the pause is still under way, and
    // GetState can wait for it.
    return schedule_.WaitUntilCued(0) ? S_OK : S_FALSE;
}

HRESULT BaseRenderer::Run(REFERENCE_TIME startHns) {
    std::lock_guard hold(FilterLock());
    // Running again would reset the statistics in mid-stream.
    if (State() == State_Running) return S_OK;
    RETURN_IF_FAILED(BaseFilter::Run(startHns));
    ComPtr<IReferenceClock> clock;
    GetSyncSource(&clock);
    statistics_.Reset();
    schedule_.Run(clock, startHns);
    // The stream may have ended before Run, and then no later call from upstream would report it.
    ReportCompletion();
    return S_OK;
}

HRESULT BaseRenderer::GetState(DWORD milliseconds, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    const bool isSettled = schedule_.WaitUntilCued(milliseconds);
    *state = State();
    return isSettled ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

HRESULT BaseRenderer::Receive(IMediaSample* sample) {
    std::lock_guard hold(streamingLock_);
    if (const HRESULT result = schedule_.CheckStreaming(); result != S_OK) return result;
    if (const HRESULT result = InputPin().FollowTypeChange(sample); FAILED(result)) {
        // The sender stops here, and a pause must not wait for it.
        schedule_.EndStream(std::nullopt);
        NotifyEvent(EC_ERRORABORT, result, 0);
        return result;
    }

    // The picture that a seek lands in the middle of is marked as preroll too, but it is the one to show.
    const SampleTimes times = ReadTimes(sample);
    // A preroll sample from -400000 to 0 is skipped, while one from -200000 to 200000 goes on.
    // Without any times, preroll is skipped too.
    if (sample->IsPreroll() == S_OK && times.stopHns.value_or(0) <= 0) return S_OK;

    // Must precede NoteCued, so that a pause is not reported complete before the derived class has
    // the picture.
    if (!schedule_.IsRunning()) OnReceiveFirstSample(sample);
    schedule_.NoteCued();
    const std::optional<int64_t> lateHns = schedule_.WaitUntilDue(times.startHns);
    // No lateness means that the wait ended without the sample becoming due; S_FALSE tells the
    // sender to stop.
    if (!lateHns) return S_FALSE;

    lastStopHns_ = times.stopHns;
    if (times.startHns) InputPin().ReportQuality({Famine, kUnchangedProportion, *lateHns, *times.startHns});
    if (IsWorthDropping(*lateHns, times.durationHns)) {
        statistics_.NoteDropped();
        return S_OK;
    }
    // Set before rendering, because DoRenderSample may ask for it.
    drawnGeneration_ = statistics_.NoteDrawn(times.startHns, *lateHns);
    return RenderAndMeasure(sample);
}

// Dropping catches up only when rendering is what takes the time: it is costly, and this sample came
// sooner than one could be rendered. Behind a slow decoder it would merely lose pictures.
bool BaseRenderer::IsWorthDropping(int64_t lateHns, int64_t durationHns) const {
    // With pictures of 40 ms, one is dropped when it is more than 40 ms late, rendering averages
    // over 20 ms, and the last rendering ended less than that average ago. An unknown duration
    // never leads to a drop.
    const bool isOverdue = durationHns > 0 && lateHns > durationHns;
    return isOverdue && std::chrono::duration_cast<Hns>(averageRenderCost_).count() > durationHns / 2 &&
           Clock::now() - lastRenderEnd_ < averageRenderCost_;
}

HRESULT BaseRenderer::RenderAndMeasure(IMediaSample* sample) {
    const Clock::time_point begin = Clock::now();
    const HRESULT result = DoRenderSample(sample);
    lastRenderEnd_ = Clock::now();
    // Moves an eighth of the way to the new cost: an average of 8 ms and a rendering of 16 ms give
    // 9 ms.
    averageRenderCost_ += (lastRenderEnd_ - begin - averageRenderCost_) / 8;
    return result;
}

HRESULT BaseRenderer::EndOfStream() {
    std::lock_guard hold(streamingLock_);
    // The lock lets a sample in progress finish first, so this is the stop time of the last one
    // that came due.
    schedule_.EndStream(lastStopHns_);
    ReportCompletion();
    return S_OK;
}

void BaseRenderer::BeginFlush() {
    schedule_.BeginFlush();
    // As in Stop, the schedule has to be told first. After this wait no older sample is being
    // rendered, which OnFlushed relies on.
    WaitForStreamingThread();
    OnFlushed();
}

void BaseRenderer::EndFlush() {
    schedule_.EndFlush();
}

void BaseRenderer::WaitForStreamingThread() {
    // Taking the lock is the wait itself. The stop time belongs to samples that are now void.
    std::lock_guard hold(streamingLock_);
    lastStopHns_.reset();
}

void BaseRenderer::ReportCompletion() {
    if (!schedule_.TakeCompletion()) return;
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

HRESULT BaseRenderer::Report(int Summary::* figure, int* out) const {
    if (!out) return E_POINTER;
    *out = statistics_.Summarise().*figure;
    return S_OK;
}

}  // namespace Pelora
