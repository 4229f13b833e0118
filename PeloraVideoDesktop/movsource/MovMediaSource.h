#pragma once

#include "PeloraVideoDesktop/movsource/CMFByteStream.h"
#include "PeloraVideoDesktop/movsource/CMFOperationQueue.h"
#include "PeloraVideoDesktop/movsource/MovStream.h"

namespace Quen::MediaSources {

enum class MovSourceState { Invalid, Opening, Stopped, Paused, Started, ShutDown };

struct CMFStartOperation {
    ComPtr<IMFPresentationDescriptor> presentation;
    PROPVARIANT position = {};  // VT_I8 or empty, so it owns nothing
    bool isSeek = false;
    std::optional<int64_t> actualStartHns;  // when going on from the current position
};

struct CMFSourceOperation {
    enum class Code { Start = 0, Pause = 1, Stop = 2, RequestSample = 4, EndOfStream = 5 };

    Code code;
    CMFStartOperation start;   // for Start
    ComPtr<MovStream> stream;  // for RequestSample
};

// The media source for QuickTime files with Hap or NotchLC video. Its one lock guards its streams too.
class MovMediaSource final : public Pelora::MediaEventGenerator<IMFMediaSource, IMFSeekInfo, IMFRateControl,
                                                                IMFRateSupport, IMFGetService> {
public:
    static HRESULT CreateInstance(MovMediaSource** source);

    // Parses the file before it returns; the callback then gets the outcome on a work queue thread.
    // Whoever gets a failure there shuts the source down.
    HRESULT OpenAsync(const wchar_t* url, IMFAsyncCallback* callback);

    // IMFMediaSource
    STDMETHODIMP GetCharacteristics(DWORD* characteristics) override;
    STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** presentation) override;
    STDMETHODIMP Start(IMFPresentationDescriptor* presentation, const GUID* timeFormat,
                       const PROPVARIANT* position) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Shutdown() override;

    // IMFSeekInfo
    STDMETHODIMP GetNearestKeyFrames(const GUID* timeFormat, const PROPVARIANT* position,
                                     PROPVARIANT* previous, PROPVARIANT* next) override;

    // IMFRateControl
    STDMETHODIMP SetRate(BOOL isThinned, float rate) override;
    STDMETHODIMP GetRate(BOOL* isThinned, float* rate) override;

    // IMFRateSupport
    STDMETHODIMP GetSlowestRate(MFRATE_DIRECTION direction, BOOL isThinned, float* rate) override;
    STDMETHODIMP GetFastestRate(MFRATE_DIRECTION direction, BOOL isThinned, float* rate) override;
    STDMETHODIMP IsRateSupported(BOOL isThinned, float rate, float* nearest) override;

    // IMFGetService
    STDMETHODIMP GetService(REFGUID service, REFIID id, void** out) override;

    // For the streams.
    Pelora::CriticalSection& SourceLock() { return lock_; }
    HRESULT PostOperation(CMFSourceOperation::Code code);
    HRESULT PostSampleRequest(MovStream* stream);
    HRESULT ReportError(HRESULT error) { return Announce(MEError, error); }

private:
    ~MovMediaSource() override { Shutdown(); }

    HRESULT CheckShutdown() const { return state_ == MovSourceState::ShutDown ? MF_E_SHUTDOWN : S_OK; }
    HRESULT CheckOpened() const;
    HRESULT OpenFile(const wchar_t* url);
    HRESULT CreateStreams();
    HRESULT FinishOpen(IMFAsyncResult* openResult, HRESULT status);
    void MoveStreamsTo(int64_t timeHns);
    void DropOperations(CMFSourceOperation::Code code);

    // On the work queue, under the lock.
    void DispatchOperation(const CMFSourceOperation& operation);
    HRESULT RunOperation(const CMFSourceOperation& operation);
    HRESULT HandleStart(const CMFStartOperation& start);
    HRESULT ApplyStreamSelection(const CMFStartOperation& start);
    HRESULT AnnounceStart(const CMFStartOperation& start);
    HRESULT HandlePause();
    HRESULT HandleStop();
    HRESULT HandleSampleRequest(MovStream& stream) { return stream.ServeRequest(parser_); }
    HRESULT HandleEndOfStream();
    HRESULT CallActiveStreams(HRESULT (MovStream::*method)());

    Pelora::CriticalSection lock_;
    MovSourceState state_ = MovSourceState::Invalid;
    std::atomic<float> rate_ = 1.0f;
    ComPtr<CMFByteStream> file_;
    MovParser parser_;
    ComPtr<IMFPresentationDescriptor> presentation_;
    std::vector<ComPtr<MovStream>> streams_;
    uint32_t pendingEnds_ = 0;  // selected streams that have not reported their end
    CMFOperationQueue<CMFSourceOperation> operations_{
        *AsUnknown(), lock_, [this](const CMFSourceOperation& operation) { DispatchOperation(operation); }};
};

}  // namespace Quen::MediaSources
