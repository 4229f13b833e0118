/*
 * Builds a filter graph around the demultiplexer and records what its output pins deliver. Samples
 * arrive on a delivery thread while the test waits on another, so the recording and the blocking
 * state share one lock and one condition variable. A change made through Update wakes the waiters,
 * which then look at their conditions again. Activation and the end of a flush clear the
 * recording, so what a test reads belongs to the latest run or seek.
 */
#include "tests/mp4demux/DemuxGraph.h"

#include "PeloraVideoDesktop/mp4demux/Mpeg4Demultiplexor.h"

#include <stdexcept>

namespace Pelora::Testing {
namespace {

class RecordingSink final : public BaseFilter {
public:
    RecordingSink() : BaseFilter(GUID_NULL), pin(*this) {}

    int GetPinCount() override { return 1; }
    BasePin* GetPin(int index) override { return index == 0 ? &pin : nullptr; }

    RecordingPin pin;
};

// The bytes are copied because the buffer may be filled again once Receive has returned. The times
// stay zero if the sample has none.
ReceivedSample Describe(IMediaSample& sample) {
    BYTE* bytes = nullptr;
    sample.GetPointer(&bytes);
    ReceivedSample received = {.bytes = Bytes(bytes, bytes + sample.GetActualDataLength()),
                               .isSyncPoint = sample.IsSyncPoint() == S_OK,
                               .isPreroll = sample.IsPreroll() == S_OK,
                               .isDiscontinuity = sample.IsDiscontinuity() == S_OK};
    sample.GetTime(&received.startHns, &received.endHns);
    sample.GetMediaTime(&received.mediaStartHns, &received.mediaEndHns);
    return received;
}

}  // namespace

template <class Change>
HRESULT RecordingPin::Update(Change change) {
    std::lock_guard hold(lock_);
    change();
    changed_.notify_all();
    return S_OK;
}

// The copy is made while the lock is still held, so samples that arrive later cannot change it
// halfway.
template <class Condition>
Recording RecordingPin::WaitFor(Condition condition) {
    std::unique_lock hold(lock_);
    if (!changed_.wait_for(hold, std::chrono::seconds(45), condition))
        throw std::runtime_error("the sink waited in vain");
    return recording_;
}

void RecordingPin::BlockAt(size_t sampleCount) {
    Update([&] { blockingCount_ = sampleCount; });
}

Recording RecordingPin::WaitForEnd() {
    return WaitFor([&] { return recording_.hasEnded; });
}

Recording RecordingPin::WaitForSamples(size_t count) {
    return WaitFor([&] { return recording_.sampleCount >= count; });
}

ALLOCATOR_PROPERTIES RecordingPin::Buffers() {
    ALLOCATOR_PROPERTIES properties = {};
    ThrowIfFailed(Allocator()->GetProperties(&properties));
    return properties;
}

// A stop is looked at before a flush, so a stopped pin answers with an error even while flushing.
// Samples turned away here are not counted.
HRESULT RecordingPin::Receive(IMediaSample* sample) {
    std::unique_lock hold(lock_);
    if (isStopped_) return VFW_E_WRONG_STATE;
    if (isFlushing_) return S_FALSE;
    const size_t count = ++recording_.sampleCount;
    // A pin that merely counts does not copy the sample, wake waiters or block.
    if (!keepsSamples_) return S_OK;
    recording_.samples.push_back(Describe(*sample));
    changed_.notify_all();
    // Waiting releases the lock, so BlockAt, BeginFlush and Inactive can get in and end the wait.
    // After BlockAt(1), sample 1 waits here until another count is set, or until a flush or stop
    // if the pin is not stubborn.
    changed_.wait(hold,
                  [&] { return count != blockingCount_ || ((isFlushing_ || isStopped_) && !isStubborn_); });
    return S_OK;
}

HRESULT RecordingPin::NewSegment(REFERENCE_TIME startHns, REFERENCE_TIME stopHns, double rate) {
    return Update([&] {
        ++recording_.segmentCount;
        recording_.startHns = startHns;
        recording_.stopHns = stopHns;
        recording_.rate = rate;
    });
}

HRESULT RecordingPin::EndOfStream() {
    // An end that arrives during a flush belongs to the old segment and must not satisfy
    // WaitForEnd.
    return Update([&] { recording_.hasEnded = !isFlushing_; });
}

HRESULT RecordingPin::BeginFlush() {
    return Update([&] { isFlushing_ = true; });
}

HRESULT RecordingPin::EndFlush() {
    return Update([&] {
        isFlushing_ = false;
        // Clearing here, not in BeginFlush, also drops what the old segment left behind during the
        // flush.
        recording_ = {};
    });
}

HRESULT RecordingPin::Active() {
    return Update([&] {
        isStopped_ = false;
        isFlushing_ = false;
        recording_ = {};
    });
}

HRESULT RecordingPin::Inactive() {
    // The recording is kept, so it can still be read after the graph has stopped.
    return Update([&] { isStopped_ = true; });
}

std::vector<ComPtr<IPin>> ListPins(IBaseFilter* filter) {
    ComPtr<IEnumPins> enumerator;
    ThrowIfFailed(filter->EnumPins(&enumerator));
    std::vector<ComPtr<IPin>> pins;
    for (ComPtr<IPin> pin; enumerator->Next(1, &pin, nullptr) == S_OK;) pins.push_back(pin);
    return pins;
}

std::vector<MediaType> ListTypes(IPin* pin) {
    std::vector<MediaType> types;
    // Answering false claims no match, so the enumeration goes on to the last offer.
    AnyOfferedType(pin, [&](const MediaType& type) {
        types.push_back(type);
        return false;
    });
    return types;
}

DemuxGraph::DemuxGraph(const std::string& path)
    : demultiplexor(Quen::Mp4::Mpeg4Demultiplexor::CreateInstance()) {
    // Being static, this runs once for the process, on the thread that builds the first graph.
    static const HRESULT comResult = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ThrowIfFailed(comResult);
    ComPtr<IBaseFilter> source;
    ThrowIfFailed(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph)));
    ThrowIfFailed(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&source)));
    control = QueryAs<IMediaControl>(graph);
    ThrowIfFailed(QueryAs<IFileSourceFilter>(source)->Load(ToWindowsPath(path).c_str(), nullptr));
    ThrowIfFailed(graph->AddFilter(source.Get(), L"Source"));
    ThrowIfFailed(graph->AddFilter(demultiplexor.Get(), L"Demultiplexer"));
    sourcePin = ListPins(source.Get()).at(0);
    // The result is not checked, so tests can build a graph around a refused file and question its
    // input pin afterwards.
    graph->ConnectDirect(sourcePin.Get(), Pin(0).Get(), &ListTypes(sourcePin.Get()).at(0));
}

DemuxGraph::~DemuxGraph() {
    // Stopping first ends delivery before the members let go of the filters.
    control->Stop();
}

// The returned reference stays valid while the graph holds the filter, as the local pointer is
// gone on return. An offer number past the last one throws.
RecordingPin& DemuxGraph::AddSink(size_t index, size_t offer) {
    const auto sink = MakeCom<RecordingSink>();
    ThrowIfFailed(graph->AddFilter(sink.Get(), nullptr));
    ThrowIfFailed(graph->ConnectDirect(Pin(index).Get(), &sink->pin, &ListTypes(Pin(index).Get()).at(offer)));
    return sink->pin;
}

}  // namespace Pelora::Testing
