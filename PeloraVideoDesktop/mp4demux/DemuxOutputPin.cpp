/*
 * Delivers one track's samples downstream on a thread of its own. Active starts the thread with
 * the current segment, and DeliverSegment walks the samples of that segment: it gets a buffer,
 * lets the format handler fill it, stamps it and passes it on. The media type chosen at connection
 * decides the handler, the buffer size and how the walk treats late or tiny samples. Quality
 * messages from downstream reach the loop through latenessHns_.
 */
#include "PeloraVideoDesktop/mp4demux/DemuxOutputPin.h"

#include "PeloraVideoDesktop/mp4demux/Mpeg4Demultiplexor.h"
#include "PeloraVideoDesktop/mp4demux/ReadAheadReader.h"
#include "platform/MediaSubtype.h"

namespace Quen::Mp4 {
namespace {

using Pelora::FourCc;
using Pelora::MakeMediaSubtype;

constexpr LONG kBufferCount = 30;

template <class Element>
Pelora::TaskMemory<Element> AllocateArray(size_t count) {
    return Pelora::TaskMemory<Element>(static_cast<Element*>(CoTaskMemAlloc(count * sizeof(Element))));
}

// On failure the span is empty, so a sample with any bytes is then stopped by the size checks in
// DeliverSegment.
std::span<uint8_t> GetWritableBytes(IMediaSample& buffer) {
    BYTE* bytes = nullptr;
    if (FAILED(buffer.GetPointer(&bytes)) || !bytes) return {};
    return {bytes, static_cast<size_t>(std::max<LONG>(buffer.GetSize(), 0))};
}

// Every flag is written, since a buffer may still carry those of its last use.
void Stamp(IMediaSample& buffer, const StoredSample& sample, const Segment& segment) {
    LONGLONG mediaStartHns = sample.movieTimeHns;
    LONGLONG mediaEndHns = sample.movieTimeHns + sample.durationHns;
    // Stream times count from the segment's start and are scaled by the rate, while media times
    // stay as in the movie. At rate 2 with a start of 30'000'000, a sample at 40'000'000 starts at
    // 5'000'000.
    const int64_t sinceStartHns = sample.movieTimeHns - LimitTime(segment.startHns);
    REFERENCE_TIME startHns = DivideByRate(sinceStartHns, segment.rate);
    REFERENCE_TIME endHns = DivideByRate(sinceStartHns + sample.durationHns, segment.rate);
    buffer.SetSyncPoint(sample.isSyncPoint);
    buffer.SetMediaTime(&mediaStartHns, &mediaEndHns);
    // Samples ahead of the start have negative times; decoders may need them, but they are not to
    // be shown.
    buffer.SetPreroll(sinceStartHns < 0);
    buffer.SetTime(&startHns, &endHns);
}

}  // namespace

// Track names are plain ASCII, which every code page shares.
DemuxOutputPin::DemuxOutputPin(Mpeg4Demultiplexor& filter, std::shared_ptr<const Mp4Track> track,
                               int64_t movieDurationHns)
    : WithInterfaces(filter, std::wstring(track->Name().begin(), track->Name().end())),
      demultiplexor_(filter),
      track_(std::move(track)),
      movieDurationHns_(movieDurationHns),
      types_(track_->Format()),
      thread_([this](const Segment& segment) { Run(segment); }) {}

HRESULT DemuxOutputPin::GetMediaType(int position, Pelora::MediaType& type) {
    std::optional<Pelora::MediaType> offered = types_.GetType(position);
    if (!offered) return VFW_S_NO_MORE_ITEMS;
    type = std::move(*offered);
    return S_OK;
}

HRESULT DemuxOutputPin::CheckMediaType(const AM_MEDIA_TYPE& type) {
    // S_FALSE is a success code, so a caller has to compare with S_OK and not use SUCCEEDED.
    return types_.FindOffer(type) ? S_OK : S_FALSE;
}

HRESULT DemuxOutputPin::SetMediaType(const AM_MEDIA_TYPE& type) {
    RETURN_IF_FAILED(BaseOutputPin::SetMediaType(type));
    return types_.SetType(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT DemuxOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& properties) {
    if (!types_.Handler()) return VFW_E_TYPE_NOT_ACCEPTED;
    const size_t size = types_.Handler()->MaxOutputSize(track_->LargestSampleSize());
    // cbBuffer is a LONG, so a larger size would be cut by the cast below.
    if (size > MAXLONG) return E_OUTOFMEMORY;
    properties.cBuffers = kBufferCount;
    properties.cbBuffer = static_cast<LONG>(size);
    ALLOCATOR_PROPERTIES actual = {};
    return allocator->SetProperties(&properties, &actual);
}

HRESULT DemuxOutputPin::Active() {
    RETURN_IF_FAILED(BaseOutputPin::Active());
    // The thread asks for buffers as soon as it runs, so the base pin has to be active before
    // this.
    thread_.StartThread(demultiplexor_.Seeking().CurrentSegment());
    return S_OK;
}

HRESULT DemuxOutputPin::Inactive() {
    // The base goes first, so that a thread waiting for a buffer gets a failure and can end;
    // StopThread would wait for it otherwise. Its result is kept until the thread has stopped,
    // even if it is an error.
    const HRESULT result = BaseOutputPin::Inactive();
    thread_.StopThread();
    return result;
}

HRESULT DemuxOutputPin::Notify(IBaseFilter*, Quality quality) {
    latenessHns_ = quality.Late;
    return S_OK;
}

HRESULT DemuxOutputPin::GetPresentationTimes(uint32_t* count, int64_t** timesHns, void* firstReserved,
                                             uint32_t** flags, void* secondReserved) {
    if (!count || !timesHns) return E_POINTER;
    if (firstReserved || secondReserved) return E_NOTIMPL;
    if (!flags) return E_INVALIDARG;
    *count = 0;
    *timesHns = nullptr;
    *flags = nullptr;

    const auto sampleCount =
        static_cast<uint32_t>(std::min<SampleIndex>(track_->TimedSampleCount(), UINT32_MAX));
    if (sampleCount == 0) return S_OK;
    // Both arrays stay owned here until they are filled, so when one allocation fails the other is
    // freed and the caller sees a count of 0 and null pointers.
    auto timeArray = AllocateArray<int64_t>(sampleCount);
    auto flagArray = AllocateArray<uint32_t>(sampleCount);
    if (!timeArray || !flagArray) return E_OUTOFMEMORY;
    track_->PresentationTimes({timeArray.get(), sampleCount}, {flagArray.get(), sampleCount});
    *count = sampleCount;
    *timesHns = timeArray.release();
    *flags = flagArray.release();
    return S_OK;
}

void DemuxOutputPin::Run(const Segment& segment) noexcept {
    // The thread's body must not throw, and no caller is there to take a result, so exceptions
    // become an HRESULT and failures go to the graph as an event.
    const HRESULT result = Pelora::Guard([&] { return DeliverSegment(segment); });
    if (FAILED(result)) Filter().NotifyEvent(EC_STREAM_ERROR_STOPPED, result, 0);
}

HRESULT DemuxOutputPin::DeliverSegment(const Segment& segment) {
    FormatHandler* const handler = types_.Handler();
    if (!handler) return VFW_E_TYPE_NOT_ACCEPTED;
    DeliverNewSegment(segment.startHns, segment.stopHns, segment.rate);
    // Lateness reported during the previous segment must not make this one skip samples.
    latenessHns_ = 0;
    handler->StartStream();

    const GUID subtype = CurrentMediaType().subtype;
    const bool skipsWhenLate = subtype == MakeMediaSubtype(FourCc("rle "));
    // The two spellings give different GUIDs, so both are compared.
    const bool isAvc1 =
        subtype == MakeMediaSubtype(FourCc("AVC1")) || subtype == MakeMediaSubtype(FourCc("avc1"));
    SegmentWalk walk(*track_, segment, movieDurationHns_,
                     isAvc1 ? SegmentWalk::TinySamples::Keep : SegmentWalk::TinySamples::Skip);
    ReadAheadReader file(demultiplexor_.File());

    bool hasReportedShortFile = false;
    for (bool isDiscontinuity = true; !walk.IsAtEnd();) {
        if (thread_.IsInterrupted()) return S_OK;
        if (skipsWhenLate && walk.SkipLateSamples(latenessHns_)) isDiscontinuity = true;
        ComPtr<IMediaSample> buffer;
        if (FAILED(GetDeliveryBuffer(buffer))) return S_OK;  // the filter is stopping

        const std::span<uint8_t> bytes = GetWritableBytes(*buffer.Get());
        // The buffer is fetched first because the walk needs its capacity. Without a sample, the
        // buffer is released undelivered and the loop tests for the end again.
        const std::optional<StoredSample> sample = walk.Take(bytes.size());
        if (!sample) continue;
        // A sample past the end of a file that was cut short is left out, and the graph hears of it
        // once. The buffers are no larger than the file, so one that does not fit ends the stream.
        if (!track_->IsInFile(sample->offset, sample->size)) {
            if (sample->size > bytes.size()) return VFW_E_FILE_TOO_SHORT;
            if (!std::exchange(hasReportedShortFile, true))
                Filter().NotifyEvent(EC_STREAM_ERROR_STILLPLAYING, VFW_E_FILE_TOO_SHORT, 0);
            continue;
        }
        if (sample->size > bytes.size()) return VFW_E_BUFFER_OVERFLOW;
        const size_t length = handler->PrepareOutput(bytes, file, sample->offset, sample->size);
        if (length == 0) continue;

        buffer->SetActualDataLength(static_cast<LONG>(length));
        // The flag is cleared only here, on the way to delivery. Samples dropped by a "continue"
        // above leave it set, so the first one delivered after a segment start or a skip carries
        // it.
        buffer->SetDiscontinuity(std::exchange(isDiscontinuity, false));
        Stamp(*buffer.Get(), *sample, segment);
        Deliver(buffer.Get());
    }
    // An interrupt can arrive during the last delivery. An end of stream sent then could reach
    // downstream after a seek and cut off the next segment.
    if (!thread_.IsInterrupted()) DeliverEndOfStream();
    return S_OK;
}

}  // namespace Quen::Mp4
