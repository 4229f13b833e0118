/*
 * Turns play, pause, seek and setting requests into calls on the media engine, and reports its
 * position, duration and time ranges. Volume, mute, balance and rate that arrive before canPlay_
 * holds wait in media_.deferred, and ApplyDeferredSettings later sends them through the same
 * setters. A seek that comes before the seekable range is known waits in media_.pendingSeek in the
 * same way, until ApplyPendingSeek gets it through. The methods that change playback hold lock_
 * while they work on this state.
 */
#include "PeloraVideoDesktop/players/mediaengine/MediaEngineBase.h"
#include "platform/PropVariant.h"

#include <cmath>

namespace Quen::Win8MediaFoundationEngine {

void MediaEngineBase::Play() {
    std::lock_guard hold(lock_);
    if (!engine_) return;
    // Set first: the ended event of a very short clip can come before the call returns.
    const bool wasPlaying = isPlaying_.exchange(true);
    // A refused call puts the former state back, so a failed Play during playback still leaves
    // isPlaying_ true.
    if (engine_->Play() != S_OK) isPlaying_ = wasPlaying;
}

void MediaEngineBase::Pause() {
    std::lock_guard hold(lock_);
    if (engine_ && engine_->Pause() == S_OK) isPlaying_ = false;
}

void MediaEngineBase::SetLooping(bool looping) {
    std::lock_guard hold(lock_);
    // The flag is stored only when the engine accepts it, so after a failure the same request is
    // tried again instead of being taken for no change.
    if (engine_ && looping != media_.isLooping && SUCCEEDED(engine_->SetLoop(looping)))
        media_.isLooping = looping;
}

// The spatialiser plays to the device itself, so the engine's volume does not reach it.
void MediaEngineBase::SetMuted(bool muted) {
    std::lock_guard hold(lock_);
    // Recorded before the check and cleared after it: until the engine can play, the last value
    // given waits here, and a later one replaces it.
    media_.deferred.muted = muted;
    if (!canPlay_) return;
    media_.deferred.muted.reset();
    engine_->SetMuted(muted);
    if (AudioTbeMFT* spatial = GetSpatialOutput())
        spatial->SetVolume(muted ? 0 : static_cast<float>(engine_->GetVolume()));
}

void MediaEngineBase::SetVolume(float volume) {
    std::lock_guard hold(lock_);
    media_.deferred.volume = volume;
    if (!canPlay_) return;
    media_.deferred.volume.reset();
    engine_->SetVolume(volume);
    // While muted, the spatialiser stays at 0 and only the engine takes the new volume.
    // SetMuted(false) reads it back from there.
    if (AudioTbeMFT* spatial = GetSpatialOutput()) spatial->SetVolume(engine_->GetMuted() ? 0 : volume);
}

void MediaEngineBase::SetBalance(float balance) {
    std::lock_guard hold(lock_);
    if (!extendedEngine_) return;
    // Kept as given; the clamp comes when it is applied. Without the extended engine the value is
    // not even remembered.
    media_.deferred.balance = balance;
    if (!canPlay_) return;
    media_.deferred.balance.reset();
    extendedEngine_->SetBalance(std::clamp(balance, -1.0f, 1.0f));
}

void MediaEngineBase::SetPlaybackRate(float rate) {
    std::lock_guard hold(lock_);
    if (!extendedEngine_) return;
    media_.deferred.playbackRate = rate;
    if (!canPlay_) return;
    media_.deferred.playbackRate.reset();
    // The step takes the engine out of its ended state.
    if (IsFinished() && rate != 0) extendedEngine_->FrameStep(rate > 0);
    // Both rates are set because GetPlaybackRate reads back the default one, not the current one.
    engine_->SetDefaultPlaybackRate(rate);
    engine_->SetPlaybackRate(rate);
}

void MediaEngineBase::ApplyDeferredSettings() {
    // A copy, because each setter first writes and then clears its own field in media_.deferred.
    // If canPlay_ does not hold yet, the setters simply store the values again.
    const DeferredSettings settings = media_.deferred;
    if (settings.volume) SetVolume(*settings.volume);
    if (settings.balance) SetBalance(*settings.balance);
    if (settings.muted) SetMuted(*settings.muted);
    if (settings.playbackRate) SetPlaybackRate(*settings.playbackRate);
}

float MediaEngineBase::GetPlaybackRate() {
    return engine_ ? static_cast<float>(engine_->GetDefaultPlaybackRate()) : 1.0f;
}

double MediaEngineBase::GetDuration() {
    const double duration = engine_ ? engine_->GetDuration() : 0;
    // The engine answers NaN while the duration is unknown, and callers get 0 instead. An infinite
    // duration passes through.
    return std::isnan(duration) ? 0 : duration;
}

double MediaEngineBase::GetCurrentTime() {
    if (!engine_) return 0;
    if (!engine_->IsEnded()) return engine_->GetCurrentTime();
    // Once ended, the position follows from the direction: a 10-second clip reports 10 after
    // playing at rate 1, and 0 after playing at rate -1.
    return GetPlaybackRate() > 0 ? GetDuration() : 0;
}

void MediaEngineBase::SetCurrentTime(double seconds, bool fast) {
    std::lock_guard hold(lock_);
    // A NaN would slip through the clamp below, whose comparisons are all false for it.
    if (!engine_ || std::isnan(seconds)) return;
    if (!HasSeekableRange()) {
        if (seconds > 0) media_.pendingSeek = seconds;
        return;
    }
    // Looping is switched off just for the seek and put back from the engine's own flag, so
    // media_.isLooping does not change.
    const bool loops = engine_->GetLoop();
    if (loops) engine_->SetLoop(FALSE);
    // With a seekable range of 2 to 10, a request for 1 goes to 2 and one for 12 goes to 10.
    const double target =
        seconds < media_.seekableStart ? media_.seekableStart : std::min(seconds, media_.seekableEnd);
    if (extendedEngine_) {
        extendedEngine_->SetCurrentTimeEx(
            target, fast ? MF_MEDIA_ENGINE_SEEK_MODE_APPROXIMATE : MF_MEDIA_ENGINE_SEEK_MODE_NORMAL);
    } else {
        engine_->SetCurrentTime(target);
    }
    if (loops) engine_->SetLoop(TRUE);
    media_.pendingSeek.reset();
}

void MediaEngineBase::ApplyPendingSeek() {
    // While the range is still unknown, SetCurrentTime stores the same time again, so this can be
    // called repeatedly until the seek goes through and clears it.
    if (media_.pendingSeek) SetCurrentTime(*media_.pendingSeek, false);
}

bool MediaEngineBase::IsSeeking() {
    return canPlay_ && (seekCount_ > 0 || engine_->IsSeeking());
}

void MediaEngineBase::EndUpdate() {
    // The exchange takes the completed seeks in one step, so one that finishes meanwhile is left
    // for the next update. With 2 counted and 3 completed the result would be -1, which is raised
    // to 0.
    if ((seekCount_ -= seeksCompleted_.exchange(0)) < 0) seekCount_ = 0;
}

bool MediaEngineBase::IsBuffering() {
    return canPlay_ && engine_->GetNetworkState() == MF_MEDIA_ENGINE_NETWORK_LOADING;
}

float MediaEngineBase::GetBufferingProgress() {
    Pelora::PropVariant percent;
    if (!extendedEngine_ ||
        FAILED(extendedEngine_->GetStatistics(MF_MEDIA_ENGINE_STATISTIC_BUFFER_PROGRESS, &percent)))
        return 0;
    // The engine gives whole percent: 45 becomes 0.45.
    return static_cast<float>(percent.lVal) / 100;
}

int32_t MediaEngineBase::GetTimeRanges(TimeRange* ranges, int32_t capacity, TimeRangeKind kind) {
    std::lock_guard hold(lock_);
    if (!canPlay_) return 0;
    // A null array or a negative capacity becomes an empty span, which lets a caller ask for the
    // number of ranges alone.
    const std::span<TimeRange> output(ranges, ranges ? std::max(capacity, 0) : 0);
    if (kind == TimeRangeKind::Buffered) return GetBufferedRanges(output);
    if (kind != TimeRangeKind::Seekable) return 0;
    if (!output.empty()) {
        RefreshSeekableRange();
        // The second value is a length, not an end: a range from 2 to 10 is given as {2, 8}.
        output[0] = {media_.seekableStart, media_.seekableEnd - media_.seekableStart};
    }
    return 1;
}

void MediaEngineBase::RefreshSeekableRange() {
    ComPtr<IMFMediaTimeRange> ranges;
    if (!canPlay_ || FAILED(engine_->GetSeekable(&ranges)) || !ranges) return;
    // Reached only when the engine has answered, so a failed query keeps the former range. An
    // empty answer leaves 0 and 0, which HasSeekableRange takes as unknown.
    media_.seekableStart = media_.seekableEnd = 0;
    if (ranges->GetLength() == 0) return;
    ranges->GetStart(0, &media_.seekableStart);
    ranges->GetEnd(0, &media_.seekableEnd);
}

bool MediaEngineBase::HasSeekableRange() {
    const auto isKnown = [this] { return media_.seekableStart != 0 || media_.seekableEnd != 0; };
    if (!isKnown()) RefreshSeekableRange();
    return isKnown();
}

// Writes all the ranges or, when they do not fit, none.
int32_t MediaEngineBase::GetBufferedRanges(std::span<TimeRange> ranges) {
    ComPtr<IMFMediaTimeRange> buffered;
    if (FAILED(engine_->GetBuffered(&buffered)) || !buffered) return 0;
    DWORD count = buffered->GetLength();
    // The count is returned even when nothing is written: 3 ranges with room for 2 leave the
    // output untouched and answer 3.
    for (DWORD index = 0; count <= ranges.size() && index < count; ++index) {
        double start = 0;
        double end = 0;
        buffered->GetStart(index, &start);
        buffered->GetEnd(index, &end);
        ranges[index] = {start, end - start};
    }
    // For a progressive download the engine reports only how far it has come.
    if (const float progress = count == 0 ? GetBufferingProgress() : 0; progress > 0 && GetDuration() > 0) {
        // With a progress of 0.25 and a duration of 120 seconds, the single range is {0, 30}. It
        // is counted even if there is no room to write it.
        count = 1;
        if (!ranges.empty()) ranges[0] = {0, progress * GetDuration()};
    }
    media_.bufferedRangeCount = static_cast<int32_t>(count);
    media_.mostBufferedRanges = std::max(media_.mostBufferedRanges, media_.bufferedRangeCount);
    return media_.bufferedRangeCount;
}

}  // namespace Quen::Win8MediaFoundationEngine
