// Opening, shutting down and the queries. MovMediaSourceTransport.cpp starts, pauses and stops.

#include "PeloraVideoDesktop/movsource/MovMediaSource.h"

#include "PeloraVideoDesktop/movsource/MovHResult.h"
#include "PeloraVideoDesktop/movsource/MovPresentation.h"
#include "platform/PropVariant.h"

namespace Quen::MediaSources {
namespace {

constexpr DWORD kDoesNotUseNetwork = 0x80;
constexpr float kFastestRate = 4.0f;

// The order of the checks decides the error: a reverse query gets MF_E_REVERSE_UNSUPPORTED even
// when it also asks for thinning or passes no pointer.
HRESULT ReportRateLimit(MFRATE_DIRECTION direction, BOOL isThinned, float limit, float* rate) {
    if (direction == MFRATE_REVERSE) return MF_E_REVERSE_UNSUPPORTED;
    if (isThinned) return MF_E_THINNING_UNSUPPORTED;
    if (!rate) return E_POINTER;
    *rate = limit;
    return S_OK;
}

}  // namespace

HRESULT MovMediaSource::CreateInstance(MovMediaSource** source) {
    if (!source) return E_POINTER;
    *source = nullptr;
    ComPtr<MovMediaSource> created = Pelora::MakeCom<MovMediaSource>();
    if (!created) return E_OUTOFMEMORY;
    // Making the event queue can fail, so it is a step of its own; a source without a queue is
    // released here and does not reach the caller.
    RETURN_IF_FAILED(created->CreateEventQueue());
    *source = created.Detach();
    return S_OK;
}

// A source can be opened once, from Invalid. A failure of OpenFile travels in the result's status,
// so S_OK here does not mean that the file was opened.
HRESULT MovMediaSource::OpenAsync(const wchar_t* url, IMFAsyncCallback* callback) {
    if (!url || !callback) return E_POINTER;
    std::lock_guard hold(lock_);
    if (state_ != MovSourceState::Invalid) return MF_E_INVALIDREQUEST;
    ComPtr<IMFAsyncResult> openResult;
    RETURN_IF_FAILED(MFCreateAsyncResult(nullptr, callback, nullptr, &openResult));
    state_ = MovSourceState::Opening;
    const HRESULT status = Pelora::Guard([&] { return OpenFile(url); });
    // Set after a failed open too. The lock has been held since before Opening was set, so a
    // thread that waits for it finds Stopped.
    state_ = MovSourceState::Stopped;
    return FinishOpen(openResult.Get(), status);
}

HRESULT MovMediaSource::OpenFile(const wchar_t* url) {
    DWORD capabilities = 0;
    RETURN_IF_FAILED(CMFByteStream::CreateInstance(&file_));
    RETURN_IF_FAILED(file_->Open(url, &capabilities));
    // The parser keeps a bare pointer to this file, so the file must stay until parser_.Close()
    // has run.
    RETURN_IF_FAILED(ToHResult(parser_.Open(*file_.Get())));
    RETURN_IF_FAILED(ToHResult(parser_.Parse()));
    return CreateStreams();
}

HRESULT MovMediaSource::CreateStreams() {
    DWORD count = 0;
    // The qualifier is needed: the member function of the same name would hide the free one.
    RETURN_IF_FAILED(MediaSources::CreatePresentationDescriptor(parser_, presentation_));
    RETURN_IF_FAILED(presentation_->GetStreamDescriptorCount(&count));
    for (DWORD index = 0; index < count; ++index) {
        BOOL isSelected = FALSE;
        DWORD id = 0;
        ComPtr<IMFStreamDescriptor> descriptor;
        RETURN_IF_FAILED(presentation_->GetStreamDescriptorByIndex(index, &isSelected, &descriptor));
        RETURN_IF_FAILED(descriptor->GetStreamIdentifier(&id));
        ComPtr<MovStream> stream;
        // The stream identifier doubles as the parser's track id, so each descriptor must carry
        // the id of a parsed track.
        if (parser_.FindTrack(id)->IsVideo()) {
            stream = Pelora::MakeCom<MovStreamVideo>(this, descriptor.Get(), id);
        } else {
            stream = Pelora::MakeCom<MovStreamAudio>(this, descriptor.Get(), id);
        }
        if (!stream) return E_OUTOFMEMORY;
        RETURN_IF_FAILED(stream->CreateEventQueue());
        streams_.push_back(std::move(stream));
    }
    return S_OK;
}

// Without a Hap or NotchLC track, E_FAIL replaces whatever status came in, a failed file open
// included. With one, a later failure, such as one in CreateStreams, keeps its own status, and the
// file stays open until Shutdown.
HRESULT MovMediaSource::FinishOpen(IMFAsyncResult* openResult, HRESULT status) {
    if (!parser_.HasHapOrNotchTrack()) {
        parser_.Close();
        file_.Reset();
        status = E_FAIL;
    }
    openResult->SetStatus(status);
    return MFInvokeCallback(openResult);
}

// A second call returns MF_E_SHUTDOWN and touches nothing, which lets the destructor call this
// without knowing whether the owner did.
HRESULT MovMediaSource::Shutdown() {
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckShutdown());
    state_ = MovSourceState::ShutDown;
    for (const ComPtr<MovStream>& stream : streams_) stream->Shutdown();
    ShutDownEventQueue();
    operations_.DropIf([](const CMFSourceOperation&) { return true; });
    streams_.clear();
    presentation_.Reset();
    parser_.Close();
    file_.Reset();
    return S_OK;
}

HRESULT MovMediaSource::GetCharacteristics(DWORD* characteristics) {
    if (!characteristics) return E_POINTER;
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckShutdown());
    *characteristics = MFMEDIASOURCE_CAN_SEEK | MFMEDIASOURCE_CAN_PAUSE | kDoesNotUseNetwork;
    return S_OK;
}

HRESULT MovMediaSource::CreatePresentationDescriptor(IMFPresentationDescriptor** presentation) {
    if (!presentation) return E_POINTER;
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckShutdown());
    // The caller gets a clone, so the streams it selects or deselects do not alter the source's
    // own descriptor.
    return presentation_ ? presentation_->Clone(presentation) : MF_E_NOT_INITIALIZED;
}

// Every frame of these codecs is a key frame.
HRESULT MovMediaSource::GetNearestKeyFrames(const GUID* timeFormat, const PROPVARIANT* position,
                                            PROPVARIANT* previous, PROPVARIANT* next) {
    if (!position || !previous || !next) return E_POINTER;
    if ((timeFormat && *timeFormat != GUID_NULL) || position->vt != VT_I8)
        return MF_E_UNSUPPORTED_TIME_FORMAT;
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckShutdown());
    int64_t previousHns = 0;
    int64_t nextHns = 0;
    // Without an active video stream both answers stay 0.
    const auto video = std::ranges::find_if(
        streams_, [](const ComPtr<MovStream>& stream) { return stream->IsActive() && stream->IsVideo(); });
    if (video != streams_.end()) {
        const MovSampleTable& samples = parser_.FindTrack((*video)->Id())->samples;
        const uint32_t index = samples.FindFirstAtOrAfter(position->hVal.QuadPart);
        previousHns = samples.At(index - 1).timeHns;
        // Kept within the table: among 3 samples an index of 1 gives samples 0 and 1, while an
        // index of 3 gives sample 2 for both.
        nextHns = samples.At(std::min(index, samples.Count() - 1)).timeHns;
    }
    *previous = Pelora::PropVariant(previousHns);
    *next = Pelora::PropVariant(nextHns);
    return S_OK;
}

HRESULT MovMediaSource::SetRate(BOOL isThinned, float rate) {
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckShutdown());
    if (FAILED(CheckOpened()) || (state_ == MovSourceState::Paused && rate < 0))
        return MF_E_UNSUPPORTED_RATE_TRANSITION;
    RETURN_IF_FAILED(IsRateSupported(isThinned, rate, nullptr));
    Pelora::PropVariant value;
    value.vt = VT_R4;
    value.fltVal = rate;
    // Announced first, so rate_ keeps its old value if the event cannot be queued.
    RETURN_IF_FAILED(Announce(MESourceRateChanged, S_OK, &value));
    rate_ = rate;
    return S_OK;
}

// Takes no lock, since rate_ is atomic, and still answers after Shutdown. Either pointer may be
// null.
HRESULT MovMediaSource::GetRate(BOOL* isThinned, float* rate) {
    if (isThinned) *isThinned = FALSE;
    if (rate) *rate = rate_;
    return S_OK;
}

HRESULT MovMediaSource::GetSlowestRate(MFRATE_DIRECTION direction, BOOL isThinned, float* rate) {
    return ReportRateLimit(direction, isThinned, 0.0f, rate);
}

HRESULT MovMediaSource::GetFastestRate(MFRATE_DIRECTION direction, BOOL isThinned, float* rate) {
    return ReportRateLimit(direction, isThinned, kFastestRate, rate);
}

// Rates from 0 to 4 pass, both ends included; 4.5 gives MF_E_UNSUPPORTED_RATE. On failure nearest
// is left unset.
HRESULT MovMediaSource::IsRateSupported(BOOL isThinned, float rate, float* nearest) {
    if (rate < 0) return MF_E_REVERSE_UNSUPPORTED;
    if (rate > kFastestRate) return MF_E_UNSUPPORTED_RATE;
    if (isThinned) return MF_E_THINNING_UNSUPPORTED;
    if (nearest) *nearest = rate;
    return S_OK;
}

// The source itself implements these services, so the interface comes from its own QueryInterface.
HRESULT MovMediaSource::GetService(REFGUID service, REFIID id, void** out) {
    if (service == MF_RATE_CONTROL_SERVICE || service == MF_SCRUBBING_SERVICE ||
        service == MF_MEDIASOURCE_SERVICE)
        return QueryInterface(id, out);
    if (out) *out = nullptr;
    return MF_E_UNSUPPORTED_SERVICE;
}

}  // namespace Quen::MediaSources
