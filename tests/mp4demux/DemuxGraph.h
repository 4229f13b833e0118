#pragma once

// The demultiplexer in a real filter graph, between the platform's file source and sinks of our own.

#include "platform/directshow/BaseFilter.h"
#include "platform/directshow/BaseInputPin.h"
#include "tests/support/Files.h"

#include <condition_variable>

namespace Pelora::Testing {

struct ReceivedSample {
    Bytes bytes;
    int64_t startHns = 0, endHns = 0;
    int64_t mediaStartHns = 0, mediaEndHns = 0;
    bool isSyncPoint = false, isPreroll = false, isDiscontinuity = false;
};

// What arrived since the last flush or stop.
struct Recording {
    int segmentCount = 0;
    int64_t startHns = 0, stopHns = 0;
    double rate = 0;
    size_t sampleCount = 0;
    std::vector<ReceivedSample> samples;
    bool hasEnded = false;
};

// Like a paused renderer, it can make the delivering thread wait until a flush or a stop.
class RecordingPin final : public BaseInputPin {
public:
    explicit RecordingPin(BaseFilter& filter) : BaseInputPin(filter, L"In") {}

    // Only while the graph is stopped.
    void CountOnly() { keepsSamples_ = false; }
    // Receive does not return while that many samples have arrived.
    void BlockAt(size_t sampleCount);
    // A faulty receiver, whose Receive goes on waiting through a flush.
    void IgnoreFlushWhileBlocked() { isStubborn_ = true; }

    // Both throw when they have waited in vain.
    Recording WaitForEnd();
    Recording WaitForSamples(size_t count);

    ALLOCATOR_PROPERTIES Buffers();

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP NewSegment(REFERENCE_TIME startHns, REFERENCE_TIME stopHns, double rate) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    template <class Change>
    HRESULT Update(Change change);
    template <class Condition>
    Recording WaitFor(Condition condition);

    bool keepsSamples_ = true;
    bool isStubborn_ = false;
    std::mutex lock_;
    std::condition_variable changed_;
    size_t blockingCount_ = SIZE_MAX;
    bool isFlushing_ = false;
    bool isStopped_ = true;  // kept apart from flushing, which a seek may end while the filter is stopped
    Recording recording_;
};

std::vector<ComPtr<IPin>> ListPins(IBaseFilter* filter);
std::vector<MediaType> ListTypes(IPin* pin);

// Everything here throws when the platform fails. A file that is refused leaves the input unconnected.
class DemuxGraph {
public:
    explicit DemuxGraph(const std::string& path);
    explicit DemuxGraph(const Bytes& file) : DemuxGraph(WriteTemporary("movie.bin", file)) {}
    ~DemuxGraph();

    // Pin 0 is the input.
    ComPtr<IPin> Pin(size_t index) const { return ListPins(demultiplexor.Get()).at(index); }
    ComPtr<IMediaSeeking> Seeking(size_t index = 1) const { return QueryAs<IMediaSeeking>(Pin(index)); }
    // Connects an output pin with its offer of that number. The graph owns the sink.
    RecordingPin& AddSink(size_t index = 1, size_t offer = 0);
    void Run() { ThrowIfFailed(control->Run()); }

    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IPin> sourcePin;
    ComPtr<IBaseFilter> demultiplexor;
};

}  // namespace Pelora::Testing
