#pragma once

#include "PeloraVideoDesktop/movsource/MediaBufferRecycler.h"
#include "PeloraVideoDesktop/movsource/MovParser.h"
#include "platform/MediaEventGenerator.h"

#include <list>

namespace Quen::MediaSources {

class MovMediaSource;

enum class MovStreamState { Started = 2, Stopped, Paused, ShutDown };

// One track as a media stream. It has no lock of its own: the COM methods take the source's, and the
// source holds that around every other call. The two hold each other until the source shuts down.
class MovStream : public Pelora::MediaEventGenerator<IMFMediaStream> {
public:
    MovStream(MovMediaSource* source, IMFStreamDescriptor* descriptor, uint32_t id);
    using MediaEventGenerator::CreateEventQueue;

    // IMFMediaStream
    STDMETHODIMP GetMediaSource(IMFMediaSource** source) override;
    STDMETHODIMP GetStreamDescriptor(IMFStreamDescriptor** descriptor) override;
    STDMETHODIMP RequestSample(IUnknown* token) override;

    uint32_t Id() const { return id_; }
    bool IsActive() const { return isActive_; }
    int64_t PositionHns() const { return positionHns_; }
    virtual bool IsVideo() const = 0;

    void SetActive(bool isActive);
    // With an empty position the stream goes on from where it is.
    HRESULT Start(const PROPVARIANT& position, bool isSeek);
    HRESULT Pause();
    HRESULT Stop();
    void Shutdown();
    void ClearQueues();
    void ClearEndOfStream() { isAtEnd_ = false; }
    HRESULT SeekTo(const MovParser& parser, int64_t timeHns);
    // On the work queue: reads the sample for the oldest request, if one still waits.
    HRESULT ServeRequest(MovParser& parser);

protected:
    ~MovStream() override;

    // Reads from the sample at the index on, and advances the index past what it took.
    virtual HRESULT ReadNextSample(MovParser& parser, uint32_t& index, ComPtr<IMFMediaBuffer>& buffer,
                                   MovSampleTimes& times) = 0;

private:
    HRESULT CheckShutdown() const { return state_ == MovStreamState::ShutDown ? MF_E_SHUTDOWN : S_OK; }
    bool NeedsSample() const { return isActive_ && !isAtEnd_ && samples_.empty() && !requests_.empty(); }
    HRESULT QueueRequest(IUnknown* token);
    HRESULT QueueSample(IMFMediaBuffer* buffer, const MovSampleTimes& times);
    void DeliverSamples();
    HRESULT AnswerRequests();

    const ComPtr<MovMediaSource> source_;
    ComPtr<IMFStreamDescriptor> descriptor_;
    const uint32_t id_;
    MovStreamState state_ = MovStreamState::Stopped;
    bool isActive_ = false;
    bool isAtEnd_ = false;
    bool isDiscontinuous_ = true;
    int64_t positionHns_ = -1;  // of the last start or seek, then of the last sample read
    uint32_t nextSampleIndex_ = 0;
    std::list<ComPtr<IMFSample>> samples_;
    std::list<ComPtr<IUnknown>> requests_;  // tokens, which may be null
};

// One file sample in each media sample.
class MovStreamVideo final : public MovStream {
public:
    using MovStream::MovStream;
    bool IsVideo() const override { return true; }

private:
    HRESULT ReadNextSample(MovParser& parser, uint32_t& index, ComPtr<IMFMediaBuffer>& buffer,
                           MovSampleTimes& times) override;

    MediaBufferRecycler buffers_;
};

// Up to a second of consecutive file samples in each media sample.
class MovStreamAudio final : public MovStream {
public:
    using MovStream::MovStream;
    bool IsVideo() const override { return false; }

private:
    HRESULT ReadNextSample(MovParser& parser, uint32_t& index, ComPtr<IMFMediaBuffer>& buffer,
                           MovSampleTimes& times) override;

    AlignedReadBuffer readBuffer_;
};

}  // namespace Quen::MediaSources
