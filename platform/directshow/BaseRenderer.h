#pragma once

#include "platform/directshow/BaseFilter.h"
#include "platform/directshow/RenderSchedule.h"
#include "platform/directshow/RenderStatistics.h"
#include "platform/directshow/RendererInputPin.h"
#include "platform/directshow/WithInterfaces.h"

#include <chrono>

namespace Pelora {

// A video renderer with one input pin. It cues a sample while paused, renders each at its time, drops
// what it cannot keep up with, reports the end of the stream and passes seeking upstream.
class BaseRenderer : public WithInterfaces<BaseFilter, IQualProp> {
public:
    STDMETHODIMP QueryInterface(REFIID id, void** out) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME startHns) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;

    // Since the last Run.
    STDMETHODIMP get_FramesDroppedInRenderer(int* out) override {
        return Report(&Summary::framesDropped, out);
    }
    STDMETHODIMP get_FramesDrawn(int* out) override { return Report(&Summary::framesDrawn, out); }
    STDMETHODIMP get_AvgFrameRate(int* out) override {
        return Report(&Summary::framesPerHundredSeconds, out);
    }
    STDMETHODIMP get_Jitter(int* out) override { return Report(&Summary::jitterMilliseconds, out); }
    STDMETHODIMP get_AvgSyncOffset(int* out) override { return Report(&Summary::meanLateMilliseconds, out); }
    STDMETHODIMP get_DevSyncOffset(int* out) override {
        return Report(&Summary::lateDeviationMilliseconds, out);
    }

    // Any thread. No sample comes before the next flush or start.
    bool HasStreamEnded() const { return schedule_.HasEnded(); }

    int GetPinCount() override { return 1; }
    BasePin* GetPin(int index) override { return index == 0 ? &InputPin() : nullptr; }

protected:
    using WithInterfaces::WithInterfaces;

    virtual RendererInputPin& InputPin() = 0;

    // On the thread that connects, or on the streaming thread when a sample carries a new type.
    virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) = 0;
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE& type) = 0;

    // Streaming thread. A sample that arrives during a pause goes to the first, and to the second
    // as well once the graph runs.
    virtual void OnReceiveFirstSample(IMediaSample* sample) = 0;
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

    // At the start of a flush, once no sample from before it is still being rendered; none from after it
    // can come until the flush ends.
    virtual void OnFlushed() {}

    // For a renderer that may pass over frames after rendering them, before they are seen: those count
    // as dropped instead of drawn, unless the graph has run again since. Any thread.
    uint32_t GetStatisticsGeneration() const { return statistics_.Generation(); }
    // Inside DoRenderSample: the generation in which its sample counts as drawn.
    uint32_t GetDrawnGeneration() const { return drawnGeneration_; }
    void NoteDrawnFramesDropped(int count, uint32_t generation) {
        statistics_.NoteDrawnFramesDropped(count, generation);
    }

private:
    friend class RendererInputPin;
    using Clock = std::chrono::steady_clock;
    using Summary = RenderStatistics::Summary;

    HRESULT Receive(IMediaSample* sample);
    HRESULT EndOfStream();
    void BeginFlush();
    void EndFlush();

    HRESULT CreateSeekingPassThrough();
    bool IsWorthDropping(int64_t lateHns, int64_t durationHns) const;
    HRESULT RenderAndMeasure(IMediaSample* sample);
    void WaitForStreamingThread();
    void ReportCompletion();
    HRESULT Report(int Summary::* figure, int* out) const;

    RenderSchedule schedule_;
    RenderStatistics statistics_;
    ComPtr<IUnknown> seekingPassThrough_;  // aggregated; made on first use, under the filter lock

    // Held while the streaming thread is inside; comes after the filter lock. Guards what follows.
    CriticalSection streamingLock_;
    std::optional<int64_t> lastStopHns_;
    uint32_t drawnGeneration_ = 0;
    Clock::time_point lastRenderEnd_;
    Clock::duration averageRenderCost_{};
};

}  // namespace Pelora
