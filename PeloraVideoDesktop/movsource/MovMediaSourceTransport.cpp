// Start, pause and stop: each is checked on the caller's thread and carried out on the work queue.

#include "PeloraVideoDesktop/movsource/MovMediaSource.h"

namespace Quen::MediaSources {
namespace {

using Code = CMFSourceOperation::Code;

// At least one stream must be selected; a descriptor with none, or with no streams, gives
// E_INVALIDARG.
HRESULT CheckPresentationDescriptor(IMFPresentationDescriptor* presentation) {
    DWORD count = 0;
    RETURN_IF_FAILED(presentation->GetStreamDescriptorCount(&count));
    for (DWORD index = 0; index < count; ++index) {
        BOOL isSelected = FALSE;
        ComPtr<IMFStreamDescriptor> descriptor;
        RETURN_IF_FAILED(presentation->GetStreamDescriptorByIndex(index, &isSelected, &descriptor));
        if (isSelected) return S_OK;
    }
    return E_INVALIDARG;
}

}  // namespace

HRESULT MovMediaSource::CheckOpened() const {
    if (state_ == MovSourceState::Invalid || state_ == MovSourceState::Opening) return MF_E_NOT_INITIALIZED;
    return CheckShutdown();
}

// The position is VT_I8 for a time, or VT_EMPTY. The streams move at once, under the lock, while
// the events and the change of state follow when the queued operation runs.
HRESULT MovMediaSource::Start(IMFPresentationDescriptor* presentation, const GUID* timeFormat,
                              const PROPVARIANT* position) {
    if (!presentation || !position) return E_INVALIDARG;
    const bool hasTime = position->vt == VT_I8;
    if ((timeFormat && *timeFormat != GUID_NULL) || (!hasTime && position->vt != VT_EMPTY))
        return MF_E_UNSUPPORTED_TIME_FORMAT;
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckOpened());
    RETURN_IF_FAILED(CheckPresentationDescriptor(presentation));

    // A time counts as a seek unless the source is stopped. Without a time, a stopped source
    // starts at 0, and a paused or running one goes on from where its streams are.
    const bool isStopped = state_ == MovSourceState::Stopped;
    CMFStartOperation start = {presentation, *position, hasTime && !isStopped};
    if (hasTime || isStopped) {
        MoveStreamsTo(hasTime ? position->hVal.QuadPart : 0);
    } else {
        // Nothing moves here, so the first stream's position is reported as the actual start.
        start.actualStartHns = streams_.empty() ? 0 : streams_.front()->PositionHns();
    }
    return operations_.Enqueue({.code = Code::Start, .start = std::move(start)});
}

void MovMediaSource::MoveStreamsTo(int64_t timeHns) {
    // A read that still waited would send a sample from the new position ahead of the seek's events.
    DropOperations(Code::RequestSample);
    for (const ComPtr<MovStream>& stream : streams_) {
        stream->ClearQueues();
        stream->SeekTo(parser_, timeHns);
        if (state_ == MovSourceState::Stopped) stream->ClearEndOfStream();
    }
}

HRESULT MovMediaSource::Stop() {
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckOpened());
    return PostOperation(Code::Stop);
}

// The state is checked again in HandlePause, because operations queued earlier may change it
// before this one runs.
HRESULT MovMediaSource::Pause() {
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckShutdown());
    return state_ == MovSourceState::Started ? PostOperation(Code::Pause) : MF_E_INVALID_STATE_TRANSITION;
}

HRESULT MovMediaSource::PostOperation(Code code) {
    return operations_.Enqueue({.code = code});
}

// The queued operation holds its own reference to the stream, which must outlive the wait.
HRESULT MovMediaSource::PostSampleRequest(MovStream* stream) {
    return operations_.Enqueue({.code = Code::RequestSample, .stream = stream});
}

void MovMediaSource::DropOperations(Code code) {
    operations_.DropIf([code](const CMFSourceOperation& operation) { return operation.code == code; });
}

// Shutdown empties the queue, so no operation meets a source that is shut down.
void MovMediaSource::DispatchOperation(const CMFSourceOperation& operation) {
    // No caller is waiting for the result here, so a failure goes out as an MEError event.
    const HRESULT result = Pelora::Guard([&] { return RunOperation(operation); });
    if (FAILED(result)) ReportError(result);
}

HRESULT MovMediaSource::RunOperation(const CMFSourceOperation& operation) {
    switch (operation.code) {
    case Code::Start: return HandleStart(operation.start);
    case Code::Pause: return HandlePause();
    case Code::Stop: return HandleStop();
    case Code::RequestSample: return HandleSampleRequest(*operation.stream.Get());
    case Code::EndOfStream: return HandleEndOfStream();
    }
    return E_UNEXPECTED;
}

HRESULT MovMediaSource::HandleStart(const CMFStartOperation& start) {
    HRESULT result = ApplyStreamSelection(start);
    if (SUCCEEDED(result)) {
        state_ = MovSourceState::Started;
        result = AnnounceStart(start);
    }
    // A failed start thus gives two events: this one with the failing status, then MEError from
    // DispatchOperation.
    if (FAILED(result)) Announce(MESourceStarted, result);
    return result;
}

HRESULT MovMediaSource::ApplyStreamSelection(const CMFStartOperation& start) {
    // A stream that is at its end reports that again when it starts, and must not be counted twice.
    DropOperations(Code::EndOfStream);
    // Counted anew from the selection, so ends left over from an earlier run do not matter.
    pendingEnds_ = 0;
    for (DWORD index = 0; index < streams_.size(); ++index) {
        BOOL isSelected = FALSE;
        DWORD id = 0;
        ComPtr<IMFStreamDescriptor> descriptor;
        RETURN_IF_FAILED(start.presentation->GetStreamDescriptorByIndex(index, &isSelected, &descriptor));
        RETURN_IF_FAILED(descriptor->GetStreamIdentifier(&id));
        // Streams are matched by id, so the caller's descriptors may be in another order, but
        // there must be at least as many as the source has streams.
        const auto found = std::ranges::find_if(
            streams_, [id](const ComPtr<MovStream>& stream) { return stream->Id() == id; });
        if (found == streams_.end()) return E_INVALIDARG;

        MovStream* stream = found->Get();
        // Read before SetActive overwrites it: a stream that was already active is announced as
        // updated, the others as new.
        const bool wasActive = stream->IsActive();
        stream->SetActive(isSelected);
        if (!isSelected) continue;
        ++pendingEnds_;
        RETURN_IF_FAILED(AnnounceObject(wasActive ? MEUpdatedStream : MENewStream, stream->AsUnknown()));
        RETURN_IF_FAILED(stream->Start(start.position, start.isSeek));
    }
    return S_OK;
}

HRESULT MovMediaSource::AnnounceStart(const CMFStartOperation& start) {
    ComPtr<IMFMediaEvent> event;
    RETURN_IF_FAILED(MFCreateMediaEvent(start.isSeek ? MESourceSeeked : MESourceStarted, GUID_NULL, S_OK,
                                        &start.position, &event));
    // Present when the start went on from the current position; the event's own value is then
    // empty and tells no time.
    if (start.actualStartHns)
        RETURN_IF_FAILED(event->SetUINT64(MF_EVENT_SOURCE_ACTUAL_START, *start.actualStartHns));
    return Announce(event.Get());
}

// MESourcePaused goes out in either case and carries the error when the source was no longer
// started.
HRESULT MovMediaSource::HandlePause() {
    HRESULT result = MF_E_INVALID_STATE_TRANSITION;
    if (state_ == MovSourceState::Started) {
        result = CallActiveStreams(&MovStream::Pause);
        state_ = MovSourceState::Paused;
    }
    Announce(MESourcePaused, result);
    return result;
}

// Takes no look at the state, so stopping an already stopped source sends MESourceStopped again.
HRESULT MovMediaSource::HandleStop() {
    const HRESULT result = CallActiveStreams(&MovStream::Stop);
    state_ = MovSourceState::Stopped;
    Announce(MESourceStopped, result);
    return result;
}

// With two selected streams the first report leaves 1 and sends nothing; the second reaches 0 and
// announces the end of the presentation.
HRESULT MovMediaSource::HandleEndOfStream() {
    return --pendingEnds_ == 0 ? Announce(MEEndOfPresentation) : S_OK;
}

// Ends at the first stream that fails; the streams after it are not called.
HRESULT MovMediaSource::CallActiveStreams(HRESULT (MovStream::*method)()) {
    for (const ComPtr<MovStream>& stream : streams_) {
        if (stream->IsActive()) RETURN_IF_FAILED((stream.Get()->*method)());
    }
    return S_OK;
}

}  // namespace Quen::MediaSources
