/*
 * Pairs the sample requests of a Media Foundation session with samples read from the parser.
 * RequestSample queues a token, and AnswerRequests matches tokens with queued samples in order
 * and, while more are needed, posts a read to the source. ServeRequest performs that read, queues
 * the result and delivers again, which keeps the cycle going. The three interface methods that
 * take the source's lock do so themselves; the other methods take none.
 */
#include "PeloraVideoDesktop/movsource/MovStream.h"

#include "PeloraVideoDesktop/movsource/MovHResult.h"
#include "PeloraVideoDesktop/movsource/MovMediaSource.h"

namespace Quen::MediaSources {
namespace {

// In bytes, for sound whose byte rate is 0.
constexpr uint32_t kDefaultBatchLimit = 10'000;

// ServeRequest has already ruled out the end of the track before it reads, so getting nothing
// counts as a failure here.
HRESULT RequireRead(MovResult result) {
    return result == MovResult::NothingRead ? E_FAIL : ToHResult(result);
}

}  // namespace

MovStream::MovStream(MovMediaSource* source, IMFStreamDescriptor* descriptor, uint32_t id)
    : source_(source), descriptor_(descriptor), id_(id) {}

MovStream::~MovStream() = default;

HRESULT MovStream::GetMediaSource(IMFMediaSource** source) {
    if (!source) return E_POINTER;
    std::lock_guard hold(source_->SourceLock());
    RETURN_IF_FAILED(CheckShutdown());
    return source_->QueryInterface(IID_PPV_ARGS(source));
}

HRESULT MovStream::GetStreamDescriptor(IMFStreamDescriptor** descriptor) {
    if (!descriptor) return E_POINTER;
    std::lock_guard hold(source_->SourceLock());
    RETURN_IF_FAILED(CheckShutdown());
    return descriptor_.CopyTo(descriptor);
}

HRESULT MovStream::RequestSample(IUnknown* token) {
    std::lock_guard hold(source_->SourceLock());
    RETURN_IF_FAILED(CheckShutdown());
    if (state_ == MovStreamState::Stopped) return MF_E_MEDIA_SOURCE_WRONGSTATE;
    // A session may ask once more than there is. That is no fault of the presentation, which an error
    // event on the source would end.
    if (isAtEnd_ && samples_.empty()) return MF_E_END_OF_STREAM;
    const HRESULT result = Pelora::Guard([&] { return QueueRequest(token); });
    // Unlike the refusals above, which only the caller sees, a failure from here on is reported
    // through the source.
    return FAILED(result) ? source_->ReportError(result) : S_OK;
}

HRESULT MovStream::QueueRequest(IUnknown* token) {
    if (!isActive_) return MF_E_INVALIDREQUEST;
    // A null token is queued too, because it still stands for one request; its sample merely goes
    // out without a token.
    requests_.emplace_back(token);
    DeliverSamples();
    return S_OK;
}

void MovStream::SetActive(bool isActive) {
    // Dropping the queues keeps old samples and requests from being paired after the stream is
    // activated again.
    if (isActive_ && !isActive) ClearQueues();
    isActive_ = isActive;
}

HRESULT MovStream::Start(const PROPVARIANT& position, bool isSeek) {
    RETURN_IF_FAILED(CheckShutdown());
    // Announced before the delivery below, so that the event precedes the samples it applies to.
    RETURN_IF_FAILED(Announce(isSeek ? MEStreamSeeked : MEStreamStarted, S_OK, &position));
    state_ = MovStreamState::Started;
    // After a SeekTo to the same time the position is equal and the discontinuity already marked.
    // A position of another type than VT_I8 leaves both alone.
    if (position.vt == VT_I8 && position.hVal.QuadPart != positionHns_) {
        isDiscontinuous_ = true;
        positionHns_ = position.hVal.QuadPart;
    }
    DeliverSamples();
    return S_OK;
}

HRESULT MovStream::Pause() {
    RETURN_IF_FAILED(CheckShutdown());
    if (state_ != MovStreamState::Started) return MF_E_INVALID_STATE_TRANSITION;
    // Requests are still accepted while paused. They wait in the queue until Start delivers again.
    state_ = MovStreamState::Paused;
    return Announce(MEStreamPaused);
}

HRESULT MovStream::Stop() {
    RETURN_IF_FAILED(CheckShutdown());
    state_ = MovStreamState::Stopped;
    return Announce(MEStreamStopped);
}

void MovStream::Shutdown() {
    state_ = MovStreamState::ShutDown;
    ShutDownEventQueue();
    ClearQueues();
    descriptor_.Reset();
}

void MovStream::ClearQueues() {
    samples_.clear();
    requests_.clear();
}

HRESULT MovStream::SeekTo(const MovParser& parser, int64_t timeHns) {
    const std::optional<int64_t> durationHns = parser.GetDuration(id_);
    if (!durationHns) return E_FAIL;
    // A search that fails has stopped at the last sample. The stream moves there even when its track ends
    // before the time, or a sound shorter than its picture would play on from the old position.
    int64_t sampleTimeHns = 0;
    parser.FindSampleAtTime(id_, timeHns, sampleTimeHns, nextSampleIndex_);
    positionHns_ = timeHns;
    isDiscontinuous_ = true;
    isAtEnd_ = false;
    // The move has been made even when this fails: for a sound of 5 seconds and a seek to 8, the
    // stream stands at its last sample and the caller learns that the time lies past the end.
    return *durationHns < timeHns ? MF_E_INVALIDREQUEST : S_OK;
}

HRESULT MovStream::ServeRequest(MovParser& parser) {
    // Requests post more reads than they need. One that came after the last sample would announce the
    // end a second time.
    if (!NeedsSample()) return S_OK;
    // The end answers a request: a session passes it on to its sinks in place of a sample, and may lose
    // an end that no request waited for.
    if (nextSampleIndex_ >= parser.FindTrack(id_)->samples.Count()) {
        isAtEnd_ = true;
    } else {
        // A copy is advanced by the read and stored only after the sample is queued, so a failure
        // leaves the stream at the same sample.
        uint32_t index = nextSampleIndex_;
        ComPtr<IMFMediaBuffer> buffer;
        MovSampleTimes times;
        RETURN_IF_FAILED(ReadNextSample(parser, index, buffer, times));
        RETURN_IF_FAILED(QueueSample(buffer.Get(), times));
        nextSampleIndex_ = index;
    }
    DeliverSamples();
    return S_OK;
}

HRESULT MovStream::QueueSample(IMFMediaBuffer* buffer, const MovSampleTimes& times) {
    ComPtr<IMFSample> sample;
    RETURN_IF_FAILED(MFCreateSample(&sample));
    RETURN_IF_FAILED(sample->AddBuffer(buffer));
    // Set on each sample, whatever the file's sync table says.
    RETURN_IF_FAILED(sample->SetUINT32(MFSampleExtension_CleanPoint, TRUE));
    if (isDiscontinuous_) RETURN_IF_FAILED(sample->SetUINT32(MFSampleExtension_Discontinuity, TRUE));
    RETURN_IF_FAILED(sample->SetSampleTime(times.timeHns));
    RETURN_IF_FAILED(sample->SetSampleDuration(times.durationHns));
    samples_.push_back(std::move(sample));
    // Cleared only once the sample is queued, so the mark passes to the next sample if an earlier
    // step fails.
    isDiscontinuous_ = false;
    positionHns_ = times.timeHns;
    return S_OK;
}

void MovStream::DeliverSamples() {
    if (state_ != MovStreamState::Started) return;
    if (const HRESULT result = AnswerRequests(); FAILED(result)) source_->ReportError(result);
}

HRESULT MovStream::AnswerRequests() {
    // Afterwards at least one queue is empty: either requests wait for a read, or samples wait for
    // requests.
    while (!samples_.empty() && !requests_.empty()) {
        const ComPtr<IMFSample> sample = std::move(samples_.front());
        const ComPtr<IUnknown> token = std::move(requests_.front());
        samples_.pop_front();
        requests_.pop_front();
        // The token lets the requester match this sample to its call.
        if (token) RETURN_IF_FAILED(sample->SetUnknown(MFSampleExtension_Token, token.Get()));
        RETURN_IF_FAILED(AnnounceObject(MEMediaSample, sample.Get()));
    }
    if (NeedsSample()) return source_->PostSampleRequest(this);
    // The end is announced only after the last queued sample has gone out. The stream's own event
    // goes first, then the source is told through its operation queue.
    if (!isAtEnd_ || !samples_.empty()) return S_OK;
    RETURN_IF_FAILED(Announce(MEEndOfStream));
    return source_->PostOperation(CMFSourceOperation::Code::EndOfStream);
}

HRESULT MovStreamVideo::ReadNextSample(MovParser& parser, uint32_t& index, ComPtr<IMFMediaBuffer>& buffer,
                                       MovSampleTimes& times) {
    // ReadSample wants a destination of exactly the sample's size, so the size is asked for before
    // a buffer is taken.
    const std::optional<uint32_t> size = parser.GetSampleSize(Id(), index);
    if (!size) return E_FAIL;
    RETURN_IF_FAILED(buffers_.Take(*size, buffer));
    const Pelora::MediaBufferLock bytes(buffer.Get());
    RETURN_IF_FAILED(bytes.Result());
    return RequireRead(parser.ReadSample(Id(), index, bytes.Data(), times));
}

HRESULT MovStreamAudio::ReadNextSample(MovParser& parser, uint32_t& index, ComPtr<IMFMediaBuffer>& buffer,
                                       MovSampleTimes& times) {
    const uint32_t bytesPerSecond = parser.FindTrack(Id())->sound.averageBytesPerSecond;
    // One second of sound at most, unless the first sample alone is larger: 192,000 bytes for
    // 16-bit stereo at 48 kHz.
    const uint32_t batchLimit = bytesPerSecond != 0 ? bytesPerSecond : kDefaultBatchLimit;
    RETURN_IF_FAILED(RequireRead(parser.ReadContiguousSamples(Id(), readBuffer_, index, batchLimit, times)));
    if (times.durationHns < 1) return E_FAIL;
    // How much a batch holds is known only after the read, so the sound goes through readBuffer_
    // and is copied into a media buffer of just that size.
    RETURN_IF_FAILED(CreateSampleBuffer(readBuffer_.Data().size(), buffer));
    const Pelora::MediaBufferLock bytes(buffer.Get());
    RETURN_IF_FAILED(bytes.Result());
    std::ranges::copy(readBuffer_.Data(), bytes.Data().begin());
    return S_OK;
}

}  // namespace Quen::MediaSources
