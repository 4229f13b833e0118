/*
 * Answers the seeking calls of one pin, with all times in media time, units of 100 ns. Positions
 * and rate are read from the segment in the filter's SeekState, which the pins share. Calls that
 * change them first ask ClaimSeeking whether this pin may seek. A pin that is refused still
 * reports success from SetPositions and SetRate, so a graph that sends one seek through several
 * pins does not seek several times.
 */
#include "PeloraVideoDesktop/mp4demux/DemuxOutputPin.h"
#include "PeloraVideoDesktop/mp4demux/Mpeg4Demultiplexor.h"

namespace Quen::Mp4 {
namespace {

constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                                AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// type_identity_t keeps the value out of deduction, so Value comes from the pointer alone and a
// plain 0 can answer a LONGLONG.
template <class Value>
HRESULT Answer(Value* out, const std::type_identity_t<Value>& value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// No format stands for the current one.
bool IsMediaTime(const GUID* format) {
    return !format || *format == TIME_FORMAT_MEDIA_TIME;
}

// Without positioning bits the previous position stands and givenHns is not read, so it may then
// be null. Sums are built from limited terms to keep extreme input from overflowing. From a
// previous 50 s, a relative 10 s gives 60 s.
int64_t ResolvePosition(const LONGLONG* givenHns, DWORD positioning, int64_t previousHns,
                        int64_t incrementBaseHns) {
    switch (positioning) {
    case AM_SEEKING_AbsolutePositioning: return *givenHns;
    case AM_SEEKING_RelativePositioning: return LimitTime(previousHns) + LimitTime(*givenHns);
    case AM_SEEKING_IncrementalPositioning: return LimitTime(incrementBaseHns) + LimitTime(*givenHns);
    default: return previousHns;
    }
}

}  // namespace

HRESULT DemuxOutputPin::GetCapabilities(DWORD* capabilities) {
    return Answer(capabilities, kCapabilities);
}

HRESULT DemuxOutputPin::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    // One requested bit outside kCapabilities is enough for S_FALSE.
    return *capabilities & ~kCapabilities ? S_FALSE : S_OK;
}

HRESULT DemuxOutputPin::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    return IsMediaTime(format) ? S_OK : S_FALSE;
}

HRESULT DemuxOutputPin::GetTimeFormat(GUID* format) {
    return Answer(format, TIME_FORMAT_MEDIA_TIME);
}

HRESULT DemuxOutputPin::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    // Setting no format is how a pin is told to leave the seeking to others, so it gives up its
    // claim.
    if (*format == TIME_FORMAT_NONE) {
        demultiplexor_.Seeking().GiveUpSeeking(*this);
        return S_OK;
    }
    // The format is tested first, so an unsupported one never takes the claim.
    return IsMediaTime(format) && demultiplexor_.Seeking().ClaimSeeking(*this) ? S_OK : E_NOTIMPL;
}

HRESULT DemuxOutputPin::GetDuration(LONGLONG* durationHns) {
    return Answer(durationHns, movieDurationHns_);
}

HRESULT DemuxOutputPin::GetStopPosition(LONGLONG* stopHns) {
    return Answer(stopHns, demultiplexor_.Seeking().CurrentSegment().stopHns);
}

HRESULT DemuxOutputPin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                          const GUID* sourceFormat) {
    // Both sides can only be media time, so the value passes through unchanged.
    return IsMediaTime(targetFormat) && IsMediaTime(sourceFormat) ? Answer(target, source) : E_INVALIDARG;
}

HRESULT DemuxOutputPin::SetPositions(LONGLONG* currentHns, DWORD currentFlags, LONGLONG* stopHns,
                                     DWORD stopFlags) {
    const DWORD currentPositioning = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopPositioning = stopFlags & AM_SEEKING_PositioningBitsMask;
    // A pointer may be null as long as its flags ask for no positioning.
    if ((currentPositioning && !currentHns) || (stopPositioning && !stopHns)) return E_POINTER;
    SeekState& seeking = demultiplexor_.Seeking();
    if (!seeking.ClaimSeeking(*this)) return S_OK;
    if (!currentPositioning && !stopPositioning) return S_FALSE;

    return Pelora::Guard([&] {
        Segment segment = seeking.CurrentSegment();
        segment.startHns = ResolvePosition(currentHns, currentPositioning, segment.startHns, 0);
        // Resolved after the start, because an incremental stop counts from the new start: with
        // the start moved to 20 s, an increment of 5 s stops at 25 s.
        segment.stopHns = ResolvePosition(stopHns, stopPositioning, segment.stopHns, segment.startHns);
        // Seek returns the start that it settled on, which replaces the requested one so that
        // ReturnTime reports the real position. A change of the stop alone needs no seek.
        if (currentPositioning) {
            segment.startHns = demultiplexor_.Seek(segment, currentFlags & AM_SEEKING_SeekToKeyFrame);
        } else {
            seeking.SetStop(segment.stopHns);
        }
        if (currentHns && (currentFlags & AM_SEEKING_ReturnTime)) *currentHns = segment.startHns;
        if (stopHns && (stopFlags & AM_SEEKING_ReturnTime)) *stopHns = segment.stopHns;
        return S_OK;
    });
}

HRESULT DemuxOutputPin::GetPositions(LONGLONG* currentHns, LONGLONG* stopHns) {
    const Segment segment = demultiplexor_.Seeking().CurrentSegment();
    if (currentHns) *currentHns = segment.startHns;
    if (stopHns) *stopHns = segment.stopHns;
    return S_OK;
}

HRESULT DemuxOutputPin::GetAvailable(LONGLONG* earliestHns, LONGLONG* latestHns) {
    if (earliestHns) *earliestHns = 0;
    if (latestHns) *latestHns = movieDurationHns_;
    return S_OK;
}

HRESULT DemuxOutputPin::SetRate(double rate) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negative rates.
    if (!(rate > 0)) return E_INVALIDARG;
    if (demultiplexor_.Seeking().ClaimSeeking(*this)) demultiplexor_.Seeking().SetRate(rate);
    return S_OK;
}

HRESULT DemuxOutputPin::GetRate(double* rate) {
    return Answer(rate, demultiplexor_.Seeking().CurrentSegment().rate);
}

HRESULT DemuxOutputPin::GetPreroll(LONGLONG* prerollHns) {
    return Answer(prerollHns, 0);
}

}  // namespace Quen::Mp4
