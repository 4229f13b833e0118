/*
 * Seeks, sets the live offset and reports state, time and ranges of the current media. The
 * platform counts time in units of 100 nanoseconds, and this code converts to and from seconds
 * where it meets the platform. Seek raises isSeeking_, which GetPlaybackState adds to the
 * platform's state. OnNaturalDurationChanged keeps durationSeconds_, from which the buffered range
 * is estimated when the platform lists none.
 */
#include "PeloraVideoWinRT-Desktop/PlayerInstance.h"

#include "platform/MediaTime.h"

namespace Pelora::WinRT {
namespace {

// The platform counts dates from 1601. The gap is 134,774 days of 86,400 seconds each.
constexpr double kSecondsFrom1601To1970 = 11'644'473'600;

std::vector<TimeRange> ConvertRanges(const ComPtr<MediaTimeRangeList>& list) {
    std::vector<TimeRange> ranges;
    for (UINT32 index = 0; index < SizeOf(list); ++index) {
        const MediaTimeRange range = ElementAt(list, index);
        const double start = ConvertHnsToSeconds(range.Start.Duration);
        // The second value is a length, not an end: a range from 10 to 25 seconds becomes {10,
        // 15}.
        ranges.push_back({start, ConvertHnsToSeconds(range.End.Duration) - start});
    }
    return ranges;
}

}  // namespace

void PlayerInstance::Seek(const double* seconds) {
    const auto session = Session();
    if (!seconds || !Get(session, &IMediaPlaybackSession::get_CanSeek)) return;

    // Looping is off meanwhile, so that a seek to the end stays there.
    const bool isLooping = Get(mediaPlayer_, &IMediaPlayer::get_IsLoopingEnabled);
    Call(mediaPlayer_, &IMediaPlayer::put_IsLoopingEnabled, false);
    // Set first: the seek may complete on another thread before put_Position returns.
    isSeeking_ = true;
    // Called directly rather than through Call, so that a failure does not throw past the line
    // that turns looping on again. No completion follows a refused seek, hence the reset.
    if (FAILED(session->put_Position({ConvertSecondsToHns(*seconds)}))) isSeeking_ = false;
    if (isLooping) Call(mediaPlayer_, &IMediaPlayer::put_IsLoopingEnabled, true);
}

void PlayerInstance::SetLiveOffset(double seconds) {
    // A null minimum means that the source has no live offset to set, as with a recorded video.
    if (!adaptiveSource_ || !Get(adaptiveSource_, &IAdaptiveMediaSource3::get_MinLiveOffset)) return;
    Call(adaptiveSource_, &IAdaptiveMediaSource::put_DesiredLiveOffset,
         TimeSpan{ConvertSecondsToHns(seconds)});
}

int32_t PlayerInstance::GetPlaybackState() const {
    const auto state = static_cast<int32_t>(Get(Session(), &IMediaPlaybackSession::get_PlaybackState));
    // The flag is added to the state, so the caller can still read whether the media plays or is
    // paused.
    return isSeeking_ ? state | PlaybackStateCode::kSeeking : state;
}

// Returns 0 when there is no adaptive source or the stream carries no program date.
double PlayerInstance::GetCurrentDateTimeSecondsSince1970() const {
    if (!adaptiveSource_) return 0;
    const auto times = Get(adaptiveSource_, &IAdaptiveMediaSource3::GetCorrelatedTimes);
    const auto dateTime = Unbox(Get(times, &IAdaptiveMediaSourceCorrelatedTimes::get_ProgramDateTime));
    return dateTime ? ConvertHnsToSeconds(dateTime->UniversalTime) - kSecondsFrom1601To1970 : 0;
}

int32_t PlayerInstance::GetTimeRanges(TimeRange* ranges, int32_t capacity, TimeRangeKind kind) const {
    std::vector<TimeRange> found;
    if (kind == TimeRangeKind::Seekable) {
        found = ConvertRanges(Get(Session(), &IMediaPlaybackSession2::GetSeekableRanges));
    } else if (kind == TimeRangeKind::Buffered) {
        found = ConvertRanges(Get(Session(), &IMediaPlaybackSession2::GetBufferedRanges));
        if (const auto estimate = found.empty() ? EstimateBufferedRange() : std::nullopt) found = {*estimate};
    }
    const auto count = static_cast<int32_t>(found.size());
    // The count is the number found, not copied. With three ranges and a capacity of 2, two are
    // copied and 3 is returned; a null array asks for the count alone, and a negative capacity
    // copies nothing.
    if (ranges) std::copy_n(found.begin(), std::clamp(capacity, 0, count), ranges);
    return count;
}

// For the sources that report their progress but no ranges.
std::optional<TimeRange> PlayerInstance::EstimateBufferedRange() const {
    const auto session = Session();
    const double duration = durationSeconds_;
    const MediaPlaybackState state = Get(session, &IMediaPlaybackSession::get_PlaybackState);
    if (duration <= 0 || state == MediaPlaybackState::None || state == MediaPlaybackState::Opening)
        return std::nullopt;
    double progress = 0;
    // Written as a negation so that NaN is turned away too. A progress of 0.25 in a video of 120
    // seconds gives {0, 30}.
    if (FAILED(session->get_BufferingProgress(&progress)) || !(progress > 0)) return std::nullopt;
    return TimeRange{0, progress * duration};
}

void PlayerInstance::OnNaturalDurationChanged() {
    // A live stream has no end, so its length is reported as infinite.
    const bool isLive = adaptiveSource_ && Get(adaptiveSource_, &IAdaptiveMediaSource::get_IsLive);
    durationSeconds_ =
        isLive ? std::numeric_limits<double>::infinity()
               : ConvertHnsToSeconds(Get(Session(), &IMediaPlaybackSession::get_NaturalDuration).Duration);
}

}  // namespace Pelora::WinRT
