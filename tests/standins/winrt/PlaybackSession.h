/*
 * Keeps a player's playback state in atomics, which its getters read without a lock. What the test
 * decides, such as buffered ranges and packing, comes from the script anew at each call. A seek is
 * a handshake: put_Position leaves a target and, if the script asks for it, waits until
 * completedSeekCount moves.
 */
#pragma once

#include "platform/MediaTime.h"
#include "tests/standins/winrt/Support.h"

namespace Pelora::Testing::Runtime {

// Shows the state that the player's thread keeps here.
struct PlaybackSession final : RuntimeObject<IMediaPlaybackSession, IMediaPlaybackSession2> {
    STAND_IN_EVENT(SeekCompleted, PlaybackSessionHandler, seekCompleted)
    STAND_IN_EVENT(NaturalDurationChanged, PlaybackSessionHandler, durationChanged)

    STDMETHODIMP get_NaturalDuration(TimeSpan* value) override {
        return Return(TimeSpan{durationHns}, value);
    }
    STDMETHODIMP get_Position(TimeSpan* value) override { return Return(TimeSpan{positionHns}, value); }
    STDMETHODIMP get_PlaybackRate(double* value) override { return Return(rate.load(), value); }
    STDMETHODIMP put_PlaybackRate(double value) override { return Store(value, rate); }
    STDMETHODIMP get_NaturalVideoHeight(UINT32* value) override { return Return(height.load(), value); }
    STDMETHODIMP get_NaturalVideoWidth(UINT32* value) override { return Return(width.load(), value); }
    STDMETHODIMP get_CanSeek(boolean* value) override {
        // Stays false until the media is open, whatever the script says.
        return Return(IsOpen() && Script().Get(&RuntimeScript::canSeek), value);
    }
    STDMETHODIMP get_BufferingProgress(double* value) override {
        return Return(Script().Get(&RuntimeScript::bufferingProgress), value);
    }
    STDMETHODIMP GetBufferedRanges(MediaTimeRangeList** value) override {
        // The list is a snapshot. A later change of the script shows up in the next list, not in
        // this one.
        return Return(Make<Ranges>(Script().Get(&RuntimeScript::bufferedRanges)), value);
    }
    STDMETHODIMP GetSeekableRanges(MediaTimeRangeList** value) override {
        return Return(Make<Ranges>(Script().Get(&RuntimeScript::seekableRanges)), value);
    }

    STDMETHODIMP get_StereoscopicVideoPackingMode(StereoscopicVideoPackingMode* value) override {
        return Return(Script().Get(&RuntimeScript::packing), value);
    }

    STDMETHODIMP get_PlaybackState(MediaPlaybackState* value) override {
        // While the media is still opening, isPlaying may already be true, yet the stored state is
        // what callers see. Playing is never stored for an open player: it is derived from Paused
        // and isPlaying.
        return Return(IsOpen() && isPlaying ? MediaPlaybackState::Playing : state.load(), value);
    }

    STDMETHODIMP put_Position(TimeSpan value) override {
        // Recorded before the target is set, so the value is there by the time the seek can begin.
        Record().Set(&RuntimeRecord::wasLoopingDuringSeek, isLooping.load());
        // Must be read before the target is stored. Otherwise a quick seek could finish in
        // between, and the loop would wait for a completion that had already been counted.
        const int earlierSeeks = completedSeekCount;
        // With a count of 4 the loop ends once it reads 5. It also ends when the test clears
        // seeksAtOnce, which is read on each turn. The thread that completes seeks must not call
        // this while seeksAtOnce is set, or it would wait for itself.
        seekTargetHns = value.Duration;
        while (Script().Get(&RuntimeScript::seeksAtOnce) && completedSeekCount == earlierSeeks) Sleep(1);
        return S_OK;
    }

    // Paused stands for open media, playing or not, so code that sets another state also closes
    // the way to seeking.
    bool IsOpen() const { return state == MediaPlaybackState::Paused; }

    using Ranges = FixedList<MediaTimeRangeList, MediaTimeRange>;

    // Each field is atomic by itself, not together with the others: a reader may see a new
    // position beside an old duration.
    std::atomic<MediaPlaybackState> state = MediaPlaybackState::None;
    std::atomic<bool> isPlaying = false;
    std::atomic<bool> isLooping = false;
    std::atomic<double> rate = 1;
    std::atomic<int64_t> durationHns = 0;
    std::atomic<int64_t> positionHns = 0;
    std::atomic<int64_t> seekTargetHns = kNoTime;
    std::atomic<int> completedSeekCount = 0;
    std::atomic<UINT32> width = 0;
    std::atomic<UINT32> height = 0;
    EventSource<PlaybackSessionHandler> seekCompleted{RuntimeStep::SeekEvent};
    EventSource<PlaybackSessionHandler> durationChanged;
};

}  // namespace Pelora::Testing::Runtime
