/*
 * Runs the engine's thread as a loop of passes over a shared EngineState. A pass moves the clock,
 * loads or restarts when asked, pulls video and audio up to the position, completes what was
 * waiting for them and delivers the queued events; it rests when nothing has changed. Samples come
 * from the feed through one StreamBranch for each output and end as the due frame or as recorded
 * audio. The mutex is released around pulls, starts and callbacks, so the owner may ask for
 * something else meanwhile, and the code checks for that afterwards.
 */
#include "tests/standins/mediaengine/Pipeline.h"

#include "platform/MediaTime.h"
#include "tests/standins/mediaengine/StreamBranch.h"

namespace Pelora::Testing {
namespace {

using namespace std::chrono_literals;

// Times and durations are rounded, so a frame may overlap the next a little.
constexpr int64_t kSlackHns = 10'000;

// Runs with the state's mutex held, except inside Unlocked, which surrounds every call out.
class Pipeline {
public:
    Pipeline(EngineState& state, const FeedOpener& openFeed)
        : state_(state), openFeed_(openFeed), hold_(state.mutex) {}

    // Whatever Work throws becomes an engine error: a decoding error once media is loaded, an
    // unsupported source before that. The loop goes on afterwards, so a later load request is
    // still served.
    void Run() {
        while (!state_.isShutDown) {
            TickClock();
            // Read before the work, so that a change made while Work or DeliverEvents has released
            // the mutex leads to another pass at once instead of being slept through.
            const uint64_t revision = state_.revision;
            isWaiting_ = isLingering_ = false;
            if (const HRESULT result = Guard([&] { return Work(), S_OK; }); FAILED(result))
                state_.Fail(
                    state_.IsLoaded() ? MF_MEDIA_ENGINE_ERR_DECODE : MF_MEDIA_ENGINE_ERR_SRC_NOT_SUPPORTED,
                    result);
            DeliverEvents();
            if (state_.revision == revision) Rest();
        }
        // Copied under the mutex, because the teardown below runs without it. Unload drops the
        // branches first, so no effect is shut down while a branch of this pipeline still holds
        // it.
        const EngineAttachments attachments = state_.attachments;
        hold_.unlock();
        Unload();
        for (const auto* effects : {&attachments.videoEffects, &attachments.audioEffects}) {
            for (const Effect& effect : *effects) {
                if (const auto shutdown = QueryAs<IMFShutdown>(effect.transform)) shutdown->Shutdown();
            }
        }
    }

private:
    struct Output {
        std::unique_ptr<StreamBranch> branch;
        // Up to where the samples taken since the last start reach.
        int64_t reachHns = kNoTime;
        bool isDrained = false;
    };

    // The guard takes the mutex again when it goes out of scope, even if the body throws, so the
    // caller finds it locked on every path. Settings that the owner may change are copied before
    // the call, as Load does with the URL.
    template <class Body>
    auto Unlocked(Body&& body) {
        hold_.unlock();
        const std::unique_ptr<decltype(hold_), void (*)(decltype(hold_)*)> relock(
            &hold_, [](auto* hold) { hold->lock(); });
        return body();
    }

    bool IsClockRunning() const { return state_.conditions.clockRuns && state_.IsClockMoving(); }
    // What is under way belongs to a position that the owner has left.
    bool IsOvertaken() const { return state_.wantsLoad || state_.wantsRestart || state_.isShutDown; }

    // A tick that finds the clock stopped empties lastTick_. The next running tick then only sets
    // a new mark, and the stopped time is not added to the position.
    void TickClock() {
        const auto now = std::chrono::steady_clock::now();
        if (lastTick_ && IsClockRunning())
            state_.MoveClock(std::chrono::duration<double>(now - *lastTick_).count());
        lastTick_ = IsClockRunning() ? std::optional(now) : std::nullopt;
    }

    // Sources and transforms are polled, but only while something is expected of them.
    void Rest() {
        // The mutex has been held since Run compared the revisions, so no change can slip in
        // between that check and the wait.
        const uint64_t revision = state_.revision;
        // A pass that still lacks a due sample does not count as settled. One that only has a
        // lingering effect does.
        if (!isWaiting_) {
            state_.settledRevision = revision;
            state_.changed.notify_all();
        }
        const auto isTouched = [&] { return state_.revision != revision; };
        if (isWaiting_ || isLingering_ || IsClockRunning()) {
            state_.changed.wait_for(hold_, 1ms, isTouched);
        } else {
            state_.changed.wait(hold_, isTouched);
        }
    }

    void DeliverEvents() {
        // Everything is taken out under the mutex, since a callback may call back into the engine.
        // Events raised meanwhile go into the emptied queue and are delivered by a later pass.
        const auto events = std::exchange(state_.events, {});
        const auto callback = state_.attachments.callback;
        const DWORD_PTR error = state_.error;
        const DWORD extendedError = state_.extendedError;
        const double seconds = ConvertHnsToSeconds(state_.positionHns);
        Unlocked([&] {
            for (const MF_MEDIA_ENGINE_EVENT event : events) {
                const bool isError = event == MF_MEDIA_ENGINE_EVENT_ERROR;
                callback->EventNotify(event, isError ? error : 0, isError ? extendedError : 0);
            }
            state_.timedText->Notify(seconds);
        });
    }

    void Work() {
        // Loading comes before the check for an error, so a new load is possible after a failure.
        // The rate comes before the restart, so that the feed starts with the rate already set.
        if (state_.wantsLoad && !state_.conditions.holdsLoading) Load();
        if (!state_.IsLoaded() || state_.error || state_.conditions.isStarved) return;
        if (state_.isSeeking && state_.conditions.holdsSeeking) return;
        if (rate_ != state_.settings.rate) ApplyRate();
        // Playing backwards is a new start for every frame.
        const bool hasLeftFrame =
            rate_ < 0 && state_.positionHns < state_.dueFrame.timeHns && state_.positionHns != startHns_;
        // With a rate of -1 and a due frame at 400,000, a position of 390,000 needs an earlier
        // frame. The comparison with startHns_ keeps the position just started from being started
        // again while its frame is still on the way.
        if (state_.wantsRestart || hasLeftFrame) Restart();
        // Pulling releases the mutex and the position may move meanwhile. One copy makes video,
        // audio and the end check agree on the same moment.
        const int64_t positionHns = state_.positionHns;
        RunVideo(positionHns);
        RunAudio(positionHns);
        if (isWaiting_ || IsOvertaken()) return;
        CompleteTransitions();
        if (state_.IsClockMoving() && HasReachedEnd(positionHns)) ReachEnd();
    }

    void Unload() {
        video_ = {};
        audio_ = {};
        arrivedFrame_ = upcomingFrame_ = {};
        rate_ = 1;
        feed_.reset();
    }

    void Load() {
        // Cleared before the mutex is released, so that a request made during the opening sets it
        // again and is noticed below. The media opened for the older request is then not
        // published.
        state_.wantsLoad = false;
        const auto media =
            Unlocked([&, url = state_.settings.url, store = state_.attachments.resolverConfiguration] {
                Unload();
                feed_ = openFeed_(url, store.Get());
                return feed_->Describe();
            });
        if (state_.wantsLoad) return;
        state_.media = media;
        SelectFirstStreams();
        ConnectBranches();
        if (state_.wantsLoad) return;
        if (video_.branch) AdoptVideoSize(video_.branch->OutputType());
        state_.readyState = MF_MEDIA_ENGINE_READY_HAVE_METADATA;
        state_.wantsRestart = true;
        state_.Raise(MF_MEDIA_ENGINE_EVENT_DURATIONCHANGE);
        state_.Raise(MF_MEDIA_ENGINE_EVENT_LOADEDMETADATA);
    }

    void SelectFirstStreams() {
        const size_t count = state_.media.streams.size();
        std::vector<bool> selection(count, false);
        // All streams are marked for a moment so that the search for a selected stream covers
        // every one. The mutex stays held until the real selection replaces this.
        state_.settings.selection.assign(count, true);
        for (const auto stream : {state_.FindSelectedStream(IsVideo), state_.FindSelectedStream(IsAudio)}) {
            if (stream) selection[*stream] = true;
        }
        if (std::ranges::count(selection, true) == 0) throw HResultError{MF_E_UNSUPPORTED_BYTESTREAM_TYPE};
        state_.settings.selection = state_.requestedSelection = selection;
    }

    void ConnectBranches() {
        Connect(video_, state_.FindSelectedStream(IsVideo), state_.attachments.videoEffects);
        Connect(audio_, state_.FindSelectedStream(IsAudio), state_.attachments.audioEffects);
    }

    void Connect(Output& output, std::optional<size_t> stream, std::vector<Effect> effects) {
        // An unchanged stream keeps its branch. With no stream wanted the comparison is false, and
        // an existing branch is dropped.
        if (output.branch && output.branch->Stream() == stream) return;
        Unlocked([&] {
            // The old branch goes before the new one is built, so that the two do not hold the
            // same effects at once.
            output.branch.reset();
            if (stream) output.branch = std::make_unique<StreamBranch>(*feed_, *stream, std::move(effects));
        });
    }

    void Restart() {
        // Cleared first, so that a seek arriving while the mutex is released below asks for a
        // further restart.
        state_.wantsRestart = false;
        startHns_ = state_.positionHns;
        ConnectBranches();
        std::vector<bool> selection(feed_->Describe().streams.size());
        // The effects are flushed before the feed moves and started after it, so that an effect that asks
        // for input too early meets the time that the feed takes.
        Unlocked([&] {
            arrivedFrame_ = upcomingFrame_ = {};
            for (Output* output : {&video_, &audio_}) {
                output->reachHns = kNoTime;
                // An output without a branch counts as drained: nothing is pulled for it and it
                // does not hold up the end.
                output->isDrained = !output->branch;
                if (!output->branch) continue;
                output->branch->Flush();
                selection[output->branch->Stream()] = true;
            }
            // The feed must not be started with nothing selected. The clock then runs on alone
            // until the duration.
            if (!video_.branch && !audio_.branch) return;
            feed_->Start(startHns_, selection);
            for (Output* output : {&video_, &audio_}) {
                if (output->branch) output->branch->Start();
            }
        });
    }

    void ApplyRate() {
        // Remembers what the feed was last told. Unload sets it back to 1, so a newly opened feed
        // is told any other rate.
        rate_ = state_.settings.rate;
        Unlocked([&] {
            feed_->SetRate(rate_);
            for (Output* output : {&video_, &audio_}) {
                if (output->branch) output->branch->SetRate(rate_);
            }
        });
    }

    // A sample, the end, or neither. Neither marks the whole pass as waiting, which holds back the
    // transitions and the end and makes Rest poll.
    Pulled Pull(Output& output) {
        Pulled pulled = Unlocked([&] { return output.branch->Pull(); });
        output.isDrained = pulled.isEnd;
        if (!pulled.sample && !pulled.isEnd) isWaiting_ = true;
        return pulled;
    }

    // A frame is asked for only when the one before it is about to run out.
    void RunVideo(int64_t positionHns) {
        // With a frame that reaches 400,000, the next is pulled from position 390,000 on, because
        // of the slack. If it begins at 400,000 it stays in upcomingFrame_ until the position gets
        // there. Several frames may be passed in one go, and each replaces the one in
        // arrivedFrame_.
        while (!IsOvertaken()) {
            if (!upcomingFrame_) {
                if (video_.isDrained || video_.reachHns > positionHns + kSlackHns) break;
                const Pulled pulled = Pull(video_);
                if (!pulled.sample) break;
                upcomingFrame_ = VideoFrame(pulled);
            }
            // The first frame after a start is taken whatever its time, so there is a picture even
            // if the video begins later than the position.
            if (video_.reachHns != kNoTime && upcomingFrame_.timeHns > positionHns) break;
            video_.reachHns = upcomingFrame_.EndHns();
            arrivedFrame_ = std::exchange(upcomingFrame_, {});
        }
        // The frames on the way to a position are never shown, unless a running clock outpaces them.
        if (!arrivedFrame_ || IsOvertaken() || (isWaiting_ && !IsClockRunning())) return;
        state_.dueFrame = std::exchange(arrivedFrame_, {});
        state_.isDueFrameNew = true;
        AdoptVideoSize(state_.dueFrame.type.Get());
    }

    void AdoptVideoSize(IMFMediaType* type) {
        // Only a new size raises the event; a new type with the same size does not.
        const FrameSize size = ReadFrameSize(type);
        if (std::exchange(state_.videoSize, size) != size) state_.Raise(MF_MEDIA_ENGINE_EVENT_FORMATCHANGE);
    }

    void RunAudio(int64_t positionHns) {
        // At position 10,000,000 with a lead of half a second, packets are pulled until they reach
        // beyond 15,000,000. Playing backwards pulls no audio at all.
        const int64_t wantedHns = positionHns + ConvertSecondsToHns(state_.conditions.audioLeadSeconds);
        while (rate_ >= 0 && !audio_.isDrained && audio_.reachHns <= wantedHns && !IsOvertaken()) {
            const Pulled pulled = Pull(audio_);
            if (!pulled.sample) return;
            AudioPacket packet = ReadPacket(pulled);
            // An effect that draws out its drain gives empty samples, for as long as it likes.
            isLingering_ = packet.data.empty();
            // Pulling again at once could spin here, as an empty sample does not advance reachHns.
            // Rest returns after a millisecond instead.
            if (isLingering_) return;
            audio_.reachHns = packet.timeHns + packet.durationHns;
            if (state_.conditions.recordsAudio) state_.audioOutput.push_back(std::move(packet));
        }
    }

    static AudioPacket ReadPacket(const Pulled& pulled) {
        const MediaBufferLock buffer(pulled.sample.Get());
        AudioPacket packet{
            .isDiscontinuity = ReadNumber(pulled.sample.Get(), MFSampleExtension_Discontinuity) != 0,
            .type = pulled.type,
            .data = {buffer.Data().begin(), buffer.Data().end()}};
        pulled.sample->GetSampleTime(&packet.timeHns);
        pulled.sample->GetSampleDuration(&packet.durationHns);
        return packet;
    }

    void CompleteTransitions() {
        // Work gets here only when no due sample is missing, so the first frame and the audio lead
        // are in place. The branch is entered once per load, as long as readyState is not lowered
        // again.
        if (state_.readyState < MF_MEDIA_ENGINE_READY_HAVE_ENOUGH_DATA) {
            state_.readyState = MF_MEDIA_ENGINE_READY_HAVE_ENOUGH_DATA;
            for (const auto event : {MF_MEDIA_ENGINE_EVENT_LOADEDDATA, MF_MEDIA_ENGINE_EVENT_CANPLAY,
                                     MF_MEDIA_ENGINE_EVENT_CANPLAYTHROUGH})
                state_.Raise(event);
            if (video_.branch) state_.Raise(MF_MEDIA_ENGINE_EVENT_FIRSTFRAMEREADY);
            if (!state_.settings.isPaused) state_.Raise(MF_MEDIA_ENGINE_EVENT_PLAYING);
            if (state_.settings.playsWhenLoaded) state_.Play();
        }
        // The exchange clears the flag, so each seek or step is reported once.
        if (std::exchange(state_.isSeeking, false)) state_.Raise(MF_MEDIA_ENGINE_EVENT_SEEKED);
        if (std::exchange(state_.isStepping, false)) state_.Raise(MF_MEDIA_ENGINE_EVENT_FRAMESTEPCOMPLETED);
    }

    bool HasReachedEnd(int64_t positionHns) const {
        if (state_.media.isLive) return false;
        if (rate_ < 0) return positionHns == 0;
        const int64_t reachHns = std::max(video_.reachHns, audio_.reachHns);
        const int64_t durationHns = state_.media.durationHns;
        // Streams that stop at 99,960,000 in media of 100,000,000 end at 99,950,000, given the
        // slack. Streams that run longer are cut at the duration.
        const int64_t endHns = video_.branch || audio_.branch ? std::min(reachHns, durationHns) : durationHns;
        return video_.isDrained && audio_.isDrained && positionHns + kSlackHns >= endHns;
    }

    void ReachEnd() {
        const int64_t durationHns = state_.media.durationHns;
        // A loop is a seek to the other end and raises no ENDED event.
        if (state_.settings.loops) return state_.BeginSeek(rate_ < 0 ? durationHns : 0);
        // Puts the position exactly on the end, which the slack may have reported up to a
        // millisecond early.
        state_.positionHns = rate_ < 0 ? 0 : durationHns;
        state_.hasEnded = true;
        state_.Pause();
        state_.Raise(MF_MEDIA_ENGINE_EVENT_ENDED);
    }

    EngineState& state_;
    const FeedOpener& openFeed_;
    std::unique_lock<std::mutex> hold_;

    // Declared before the outputs, so it is destroyed after the branches, which were built on a
    // reference to it. Unload keeps the same order.
    std::unique_ptr<SampleFeed> feed_;
    Output video_;
    Output audio_;
    VideoFrame arrivedFrame_;
    VideoFrame upcomingFrame_;
    int64_t startHns_ = 0;
    double rate_ = 1;
    std::optional<std::chrono::steady_clock::time_point> lastTick_;
    // Of the current pass: a sample that is due has not come, and an effect is still draining.
    bool isWaiting_ = false;
    bool isLingering_ = false;
};

}  // namespace

void RunPipeline(EngineState& state, const FeedOpener& openFeed) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The temporary is gone by the end of this statement, so its COM references are released
    // before CoUninitialize.
    Pipeline(state, openFeed).Run();
    CoUninitialize();
}

}  // namespace Pelora::Testing
