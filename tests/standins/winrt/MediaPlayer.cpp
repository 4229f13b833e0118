/*
 * Plays a source on a thread of its own, steered by the test's script and reporting to its record.
 * Setting the source starts Run, which downloads the file, parses it into a movie, announces it
 * and then calls Advance every few milliseconds until stopped. Play, Pause and the looping switch
 * merely store a value in the session, which the next pass picks up. Present picks the current
 * picture and raises the frame event, after which the picture can be copied to surfaces. Close has
 * to come before the last release, as it stops and joins the thread.
 */
#include "tests/standins/winrt/MediaPlayer.h"

#include "tests/standins/winrt/Movie.h"
#include "tests/standins/winrt/PlaybackItem.h"
#include "tests/standins/winrt/PlaybackSession.h"
#include "tests/standins/winrt/Surface.h"

#include <chrono>
#include <thread>

namespace Pelora::Testing::Runtime {
namespace {

using Packing = StereoscopicVideoPackingMode;

struct Failure final : RuntimeObject<IMediaPlayerFailedEventArgs> {
    explicit Failure(MediaPlayerError kind) : error(kind) {}
    STDMETHODIMP get_Error(MediaPlayerError* value) override { return Return(error, value); }

    const MediaPlayerError error;
};

struct CommandManager final : RuntimeObject<IMediaPlaybackCommandManager> {
    STDMETHODIMP put_IsEnabled(boolean value) override {
        Record().Set(&RuntimeRecord::hasTransportControls, value);
        return S_OK;
    }
};

// The part of a packed picture that belongs to an eye, 0 being the left or upper half. Side by
// side, eye 1 of 1920x1080 gets {960, 0, 1920, 1080}. Multiplying before halving leaves no gap at
// odd sizes: a width of 5 splits into 0 to 2 and 2 to 5. With other packings both eyes get the
// whole picture.
RECT FindEye(const Image& picture, Packing packing, int eye) {
    const LONG width = picture.width;
    const LONG height = picture.height;
    if (packing == Packing::SideBySide) return {eye * width / 2, 0, (eye + 1) * width / 2, height};
    if (packing == Packing::TopBottom) return {0, eye * height / 2, width, (eye + 1) * height / 2};
    return {0, 0, width, height};
}

class MediaPlayer final
    : public RuntimeObject<IMediaPlayer, IMediaPlayer3, IMediaPlayer5, IMediaPlayerSource2, IClosable> {
public:
    // Dropping the last reference is not enough: the owner has to call Close first.
    ~MediaPlayer() override { RequireProperUse(isClosed_, "a media player was never closed"); }

    STAND_IN_EVENT(MediaOpened, MediaPlayerHandler, opened_)
    STAND_IN_EVENT(MediaFailed, MediaFailedHandler, failed_)
    STAND_IN_EVENT(VideoFrameAvailable, MediaPlayerHandler, frameAvailable_)

    STDMETHODIMP put_AutoPlay(boolean value) override { return Store(value, playsAutomatically_); }
    STDMETHODIMP get_IsLoopingEnabled(boolean* value) override {
        return Return(session_->isLooping.load(), value);
    }
    STDMETHODIMP put_IsLoopingEnabled(boolean value) override { return Store(value, session_->isLooping); }
    STDMETHODIMP get_IsMuted(boolean* value) override { return Return(isMuted_, value); }
    STDMETHODIMP put_IsMuted(boolean value) override { return Store(value, isMuted_); }
    STDMETHODIMP get_Volume(double* value) override { return Return(volume_, value); }
    STDMETHODIMP put_Volume(double value) override { return Store(value, volume_); }
    STDMETHODIMP get_AudioBalance(double* value) override { return Return(balance_, value); }
    STDMETHODIMP put_AudioBalance(double value) override { return Store(value, balance_); }
    STDMETHODIMP Play() override { return Store(true, session_->isPlaying); }
    STDMETHODIMP Pause() override { return Store(false, session_->isPlaying); }
    STDMETHODIMP put_StereoscopicVideoRenderMode(StereoscopicVideoRenderMode value) override {
        return Store(value, renderMode_);
    }
    STDMETHODIMP put_IsVideoFrameServerEnabled(boolean value) override {
        return Store(value, isFrameServer_);
    }
    STDMETHODIMP get_CommandManager(IMediaPlaybackCommandManager** value) override {
        return Return(Make<CommandManager>(), value);
    }

    STDMETHODIMP put_RealTimePlayback(boolean value) override {
        Record().Set(&RuntimeRecord::isRealTime, value != 0);
        return S_OK;
    }

    STDMETHODIMP get_PlaybackSession(IMediaPlaybackSession** value) override {
        RequireProperUse(!isClosed_, "a closed media player was used");
        return Return(session_, value);
    }

    STDMETHODIMP put_Source(IMediaPlaybackSource* source) override {
        // item_ is not cleared again, not even by a failure, so a player takes one source in its
        // lifetime.
        RequireProperUse(!isClosed_ && !item_, "a source was set on a closed or busy media player");
        item_ = static_cast<PlaybackItem*>(source);
        session_->state = MediaPlaybackState::Opening;
        // When the script says not to load, the player stays in the Opening state and raises
        // neither MediaOpened nor MediaFailed.
        if (Script().Get(&RuntimeScript::loadsSource))
            thread_ = std::jthread(std::bind_front(&MediaPlayer::Run, this));
        return S_OK;
    }

    STDMETHODIMP CopyFrameToVideoSurface(IDirect3DSurface* destination) override {
        return CopyEye(0, destination);
    }

    STDMETHODIMP CopyFrameToStereoscopicVideoSurfaces(IDirect3DSurface* leftEye,
                                                      IDirect3DSurface* rightEye) override {
        if (renderMode_ != StereoscopicVideoRenderMode::Stereo) return E_ILLEGAL_METHOD_CALL;
        RETURN_IF_FAILED(CopyEye(0, leftEye));
        return CopyEye(1, rightEye);
    }

    STDMETHODIMP Close() override {
        // Set before the thread is stopped, so that calls made while Close waits are already
        // reported as use of a closed player.
        isClosed_ = true;
        Record().With([](RuntimeRecord& record) { ++record.closedPlayerCount; });
        // Assigning an empty jthread requests a stop and joins the old thread, so Run has ended
        // when Close returns. It must therefore be called from another thread than the player's
        // own.
        thread_ = {};
        return S_OK;
    }

private:
    void* FindInterface(REFIID id) override {
        // Asking for IMediaPlayer5 fails when the script has no frame server, as on a system
        // without that interface. Other interfaces are looked up as usual.
        const bool isMissing = id == __uuidof(IMediaPlayer5) && !Script().Get(&RuntimeScript::hasFrameServer);
        return isMissing ? nullptr : RuntimeObject::FindInterface(id);
    }

    HRESULT CopyEye(int eye, IDirect3DSurface* surface) {
        // picture_ is null until the first Present, so copying before the media has opened counts
        // as improper use.
        RequireProperUse(!isClosed_ && picture_, "a frame was copied from a media player that has none");
        ReachStep(RuntimeStep::FrameCopy);
        return DrawToSurface(*picture_, FindEye(*picture_, Script().Get(&RuntimeScript::packing), eye),
                             surface);
    }

    void Run(const std::stop_token& stop) {
        Bytes file;
        // A failed download is reported as a network error, and bytes that Movie rejects as an
        // unsupported source. Either way the thread ends before MediaOpened is raised.
        if (!GuardQuietly([&] { file = item_->Source().download(stop); }))
            return Fail(MediaPlayerError::NetworkError);
        if (!GuardQuietly([&] { movie_.emplace(file); })) return Fail(MediaPlayerError::SourceNotSupported);
        AnnounceMedia();

        using Hns = std::chrono::duration<double, std::ratio<1, kHnsPerSecond>>;
        for (auto last = std::chrono::steady_clock::now(); !stop.stop_requested(); Sleep(2)) {
            const auto now = std::chrono::steady_clock::now();
            // Measures the time that really passed instead of trusting the sleep, so delays do not
            // add up. At rate 2, a pass after 10 ms advances by 20 ms. The clock is also read
            // while paused, so a pause is not made up for on resuming.
            Advance(static_cast<int64_t>(Hns(now - std::exchange(last, now)).count() * session_->rate));
            // Takes the failure out of the script while reading it, so each one is raised once.
            // Playback goes on afterwards.
            const auto failure = Script().With(
                [](RuntimeScript& script) { return std::exchange(script.failure, std::nullopt); });
            if (failure) Fail(*failure);
        }
    }

    void AnnounceMedia() {
        // Size, duration and tracks are filled in before the events are raised, so that handlers
        // find them ready. Present comes last, which puts the first frame event after MediaOpened.
        session_->width = movie_->PictureAt(0).width;
        session_->height = movie_->PictureAt(0).height;
        session_->durationHns = movie_->DurationHns();
        item_->PublishTracks();
        session_->durationChanged.Raise(session_.Get(), nullptr);
        opened_.Raise(this, nullptr);
        if (playsAutomatically_) Play();
        session_->state = MediaPlaybackState::Paused;
        Present();
    }

    void Advance(int64_t elapsedHns) {
        const int64_t durationHns = movie_->DurationHns();
        // Takes the target and resets it in one atomic step, so a seek requested meanwhile is kept
        // for the next pass. Of several requests between two passes, the last one counts. A seek
        // is served whether playing or paused, and time does not advance in that pass.
        if (const int64_t targetHns = session_->seekTargetHns.exchange(kNoTime); targetHns != kNoTime) {
            session_->positionHns = std::clamp<int64_t>(targetHns, 0, durationHns);
            Present();
            // Offers just the single unit that ends at the target, so cues in the stretch that was
            // jumped over are not entered.
            item_->EnterCues(targetHns - 1, targetHns);
            session_->seekCompleted.Raise(session_.Get(), nullptr);
            // Counted after the event was raised, so whoever sees the count grow knows that Raise
            // has returned.
            ++session_->completedSeekCount;
        } else if (session_->isPlaying) {
            const int64_t nextHns = session_->positionHns + std::max<int64_t>(elapsedHns, 0);
            // Uses the position from before the step, so this has to come ahead of the update
            // below.
            item_->EnterCues(session_->positionHns, nextHns);
            // With a duration of 100 and a next position of 105, looping goes on at 5, while
            // otherwise the position stops at 100. The remainder stays below the duration, so
            // looping does not run into the pause that follows.
            session_->positionHns =
                session_->isLooping ? nextHns % durationHns : std::min(nextHns, durationHns);
            if (session_->positionHns == durationHns) Pause();
            // Compares addresses of pictures in the movie, so passes that stay within one picture
            // raise no further frame events.
            if (picture_ != &movie_->PictureAt(session_->positionHns)) Present();
        }
    }

    void Present() {
        // Chosen even without the frame server, which only decides whether handlers are told.
        picture_ = &movie_->PictureAt(session_->positionHns);
        if (!isFrameServer_) return;
        frameAvailable_.Raise(this, nullptr);
        Record().With([](RuntimeRecord& record) { ++record.frameEventCount; });
    }

    void Fail(MediaPlayerError error) {
        failed_.Raise(this, Make<Failure>(error).Get());
        Record().With([](RuntimeRecord& record) { ++record.failureCount; });
    }

    const ComPtr<PlaybackSession> session_ = Make<PlaybackSession>();
    ComPtr<PlaybackItem> item_;
    std::optional<Movie> movie_;
    // Points into movie_, which Run fills once, so it stays valid for as long as the player does.
    const Image* picture_ = nullptr;
    bool playsAutomatically_ = true;
    bool isFrameServer_ = false;
    bool isMuted_ = false;
    double volume_ = 1;
    double balance_ = 0;
    StereoscopicVideoRenderMode renderMode_ = StereoscopicVideoRenderMode::Mono;
    std::atomic<bool> isClosed_ = false;
    EventSource<MediaPlayerHandler> opened_;
    EventSource<MediaFailedHandler> failed_;
    EventSource<MediaPlayerHandler> frameAvailable_{RuntimeStep::FrameEvent};
    // Declared last and so destroyed first: the thread is joined while the members that Run uses
    // still exist.
    std::jthread thread_;
};

}  // namespace

ComPtr<IActivationFactory> CreateMediaPlayerFactory() {
    return Make<DefaultFactory<MediaPlayer>>();
}

}  // namespace Pelora::Testing::Runtime
