/*
 * Declares the output pin through which one track leaves the filter. Media types and buffer sizes
 * are settled while the pin is being connected, and samples then go out on the pin's own thread.
 * The pin also answers IMediaSeeking, but the segment and its rate belong to the filter's seeking
 * state, so a position set through one pin is the position that the others report. The track is
 * shared and constant, so the delivery thread and outside callers can read it without a lock.
 */
#pragma once

#include "PeloraVideoDesktop/mp4demux/DeliveryThread.h"
#include "PeloraVideoDesktop/mp4demux/DemuxInterfaces.h"
#include "PeloraVideoDesktop/mp4demux/SegmentWalk.h"
#include "PeloraVideoDesktop/mp4demux/TrackMediaTypes.h"
#include "platform/directshow/BaseOutputPin.h"
#include "platform/directshow/WithInterfaces.h"

namespace Quen::Mp4 {

class Mpeg4Demultiplexor;

// Delivers one track, on a thread of its own while the filter is paused or running.
class DemuxOutputPin final
    : public Pelora::WithInterfaces<Pelora::BaseOutputPin, IMediaSeeking, IDemuxOutputPin> {
public:
    DemuxOutputPin(Mpeg4Demultiplexor& filter, std::shared_ptr<const Mp4Track> track,
                   int64_t movieDurationHns);

    const Mp4Track& Track() const { return *track_; }
    DeliveryThread& Thread() { return thread_; }

    HRESULT GetMediaType(int position, Pelora::MediaType& type) override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;
    STDMETHODIMP GetPresentationTimes(uint32_t* count, int64_t** timesHns, void* firstReserved,
                                      uint32_t** flags, void* secondReserved) override;

    // IMediaSeeking, in DemuxOutputPinSeeking.cpp.
    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    // Media time is the one format on offer, so the preferred format and the current one are the
    // same.
    STDMETHODIMP QueryPreferredFormat(GUID* format) override { return GetTimeFormat(format); }
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    // With a single format, being supported and being in use amount to the same thing. A null
    // format gives E_POINTER here.
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override { return IsFormatSupported(format); }
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* durationHns) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stopHns) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* currentHns, DWORD currentFlags, LONGLONG* stopHns,
                              DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* currentHns, LONGLONG* stopHns) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliestHns, LONGLONG* latestHns) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* prerollHns) override;

private:
    HRESULT SetMediaType(const AM_MEDIA_TYPE& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& properties) override;

    // On the delivery thread. A failure is one that the graph must hear of.
    void Run(const Segment& segment) noexcept;
    HRESULT DeliverSegment(const Segment& segment);

    // Held by reference, so the filter has to outlive the pin.
    Mpeg4Demultiplexor& demultiplexor_;
    // Shared ownership keeps the track alive as long as the pin, even if its other owners let go.
    const std::shared_ptr<const Mp4Track> track_;
    const int64_t movieDurationHns_;
    TrackMediaTypes types_;  // changes only while the pin is being connected
    // Atomic, so one thread can store it while another reads it without a lock.
    std::atomic<int64_t> latenessHns_ = 0;
    // Declared last, so it is destroyed first, while the members that its thread may use still
    // exist.
    DeliveryThread thread_;
};

}  // namespace Quen::Mp4
