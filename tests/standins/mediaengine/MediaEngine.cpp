/*
 * Implements the engine's COM interface as a thin, locked layer over a shared EngineState, while a
 * thread of its own runs the pipeline on the same state. Getters go through Read or Get and still
 * answer after a shutdown; calls that return an HRESULT mostly go through Query, which refuses
 * them from then on. Calls that steer the playback go through Command, which also logs them in the
 * state. Frames take two steps: a tick picks the due frame, and a transfer copies the picked one.
 * Shutdown has to come before the last release, and from another thread than the pipeline's.
 */
#include "tests/standins/mediaengine/MediaEngine.h"

#include "platform/MediaTime.h"
#include "tests/standins/mediaengine/EngineValues.h"
#include "tests/standins/mediaengine/Misuse.h"
#include "tests/standins/mediaengine/UnusedEngineMethods.h"
#include "tests/support/ComIdentity.h"

#include <shlwapi.h>

#include <sstream>
#include <thread>

namespace Pelora::Testing {
namespace {

// Counted from construction to destruction, so an engine that was shut down still counts while a
// reference to it is left.
std::atomic<int> engineCount = 0;

// Makes the text that the command log holds, such as "Seek 1.5". The stream's default precision
// applies, so 12.3456789 is logged as 12.3457.
std::string Describe(const char* name, std::initializer_list<double> arguments = {}) {
    std::ostringstream text;
    text << name;
    for (const double argument : arguments) text << ' ' << argument;
    return text.str();
}

HRESULT WriteText(const std::wstring& text, PROPVARIANT* value) {
    // An empty text is reported as a missing attribute, and the value stays untouched.
    if (text.empty()) return MF_E_ATTRIBUTENOTFOUND;
    value->vt = VT_LPWSTR;
    // The copy is allocated with the COM task allocator, so the caller frees it by clearing the
    // PROPVARIANT.
    return SHStrDupW(text.c_str(), &value->pwszVal);
}

// Asks the manager for its device and compares that with the texture's own. A manager that yields
// no device is an ordinary failure, which is thrown; only a different device counts as misuse.
void RequireManagedDevice(IMFDXGIDeviceManager* manager, ID3D11Texture2D* texture) {
    RequireProperUse(manager != nullptr, "a frame was transferred into a texture without a device manager");
    HANDLE handle = nullptr;
    ComPtr<ID3D11Device> managed;
    if (SUCCEEDED(manager->OpenDeviceHandle(&handle))) {
        manager->GetVideoService(handle, IID_PPV_ARGS(&managed));
        // The handle is needed only for the lookup; the device pointer holds its own reference.
        manager->CloseDeviceHandle(handle);
    }
    ThrowIfFailed(managed ? S_OK : MF_E_DXGI_DEVICE_NOT_INITIALIZED);
    ComPtr<ID3D11Device> owner;
    texture->GetDevice(&owner);
    RequireProperUse(owner == managed, "a frame was transferred into a texture of another device");
}

class MediaEngine final : public UnusedEngineMethods {
public:
    // The thread's function holds its own shared pointer to the state, and it may already be
    // running before this constructor is done.
    MediaEngine(std::shared_ptr<EngineState> state, FeedOpener openFeed)
        : shared_(std::move(state)),
          state_(*shared_),
          settings_(state_.settings),
          thread_([state = shared_, openFeed = std::move(openFeed)] { RunPipeline(*state, openFeed); }) {
        ++engineCount;
    }

    STDMETHODIMP Shutdown() override {
        // A second call gets MF_E_SHUTDOWN here and returns, so the thread is joined only once.
        RETURN_IF_FAILED(Command("Shutdown", [&] { state_.isShutDown = true; }));
        RequireProperUse(thread_.get_id() != std::this_thread::get_id(),
                         "it was shut down from its own event");
        // Joined without holding the mutex, since the pipeline works on the same state and could
        // otherwise wait for the lock while this call waits for the thread.
        thread_.join();
        state_.timedText->RegisterNotifications(nullptr);
        // The attachments are moved out under the lock but dropped when this function returns, so
        // their last releases run foreign code without the mutex held.
        const EngineAttachments released = Read([&] {
            state_.dueFrame = state_.tickedFrame = {};
            return std::exchange(state_.attachments, {});
        });
        return S_OK;
    }

    STDMETHODIMP GetService(REFGUID service, REFIID id, void** out) override {
        *out = nullptr;
        return service == MF_MEDIA_ENGINE_TIMEDTEXT ? state_.timedText->QueryInterface(id, out)
                                                    : MF_E_UNSUPPORTED_SERVICE;
    }

    STDMETHODIMP SetSource(BSTR url) override {
        if (!url) return E_POINTER;
        // A BSTR stores its length in front of its characters. The two lengths differ for a text
        // with a null inside, and as a rule for a plain wide string, which has no such prefix.
        RequireProperUse(SysStringLen(url) == wcslen(url), "the source is not a BSTR");
        return Command("SetSource", [&] {
            // Thrown before the address is stored, so a refused source leaves the previous one in
            // place, though the command is already logged.
            ThrowIfFailed(state_.conditions.sourceResult);
            settings_.url = url;
            state_.BeginLoad();
        });
    }

    STDMETHODIMP Load() override {
        return Command("Load", [&] { state_.BeginLoad(); });
    }

    STDMETHODIMP InsertVideoEffect(IUnknown* effect, BOOL isOptional) override {
        return Insert("InsertVideoEffect", state_.attachments.videoEffects, effect, isOptional);
    }

    STDMETHODIMP InsertAudioEffect(IUnknown* effect, BOOL isOptional) override {
        return Insert("InsertAudioEffect", state_.attachments.audioEffects, effect, isOptional);
    }

    STDMETHODIMP GetError(IMFMediaError** error) override {
        *error = nullptr;
        // Without an error the call succeeds and leaves null. Otherwise the caller receives the
        // only reference to a new object.
        return Query([&] {
            if (state_.error) *error = MakeCom<MediaError>(state_.error, state_.extendedError).Detach();
        });
    }

    STDMETHODIMP_(USHORT) GetNetworkState() override {
        // The order of the tests decides: no address wins over an error, and an unsupported source
        // wins over loading. A loaded source still reports loading while its conditions say that
        // it is downloading.
        return Read([&] {
            if (settings_.url.empty()) return MF_MEDIA_ENGINE_NETWORK_EMPTY;
            if (state_.error == MF_MEDIA_ENGINE_ERR_SRC_NOT_SUPPORTED)
                return MF_MEDIA_ENGINE_NETWORK_NO_SOURCE;
            return !state_.IsLoaded() || state_.conditions.isDownloading ? MF_MEDIA_ENGINE_NETWORK_LOADING
                                                                         : MF_MEDIA_ENGINE_NETWORK_IDLE;
        });
    }

    STDMETHODIMP GetBuffered(IMFMediaTimeRange** ranges) override {
        return ListRanges(state_.conditions.buffered, ranges);
    }
    STDMETHODIMP GetSeekable(IMFMediaTimeRange** ranges) override {
        return ListRanges(state_.conditions.seekable, ranges);
    }

    STDMETHODIMP GetStatistics(MF_MEDIA_ENGINE_STATISTIC statistic, PROPVARIANT* value) override {
        if (statistic != MF_MEDIA_ENGINE_STATISTIC_BUFFER_PROGRESS) return E_NOTIMPL;
        return Query([&] {
            value->vt = VT_UI4;
            value->ulVal = state_.conditions.bufferPercent;
        });
    }

    STDMETHODIMP_(USHORT) GetReadyState() override { return Get(state_.readyState); }
    STDMETHODIMP_(BOOL) IsSeeking() override { return Get(state_.isSeeking); }
    STDMETHODIMP_(BOOL) IsEnded() override { return Get(state_.hasEnded); }
    STDMETHODIMP_(BOOL) IsPaused() override { return Get(settings_.isPaused); }
    STDMETHODIMP_(BOOL) GetAutoPlay() override { return Get(settings_.playsWhenLoaded); }
    STDMETHODIMP_(BOOL) GetLoop() override { return Get(settings_.loops); }
    STDMETHODIMP_(BOOL) GetMuted() override { return Get(settings_.isMuted); }
    STDMETHODIMP_(double) GetVolume() override { return Get(settings_.volume); }
    STDMETHODIMP_(double) GetBalance() override { return Get(settings_.balance); }
    STDMETHODIMP_(double) GetPlaybackRate() override { return Get(settings_.rate); }
    STDMETHODIMP_(double) GetDefaultPlaybackRate() override { return Get(settings_.defaultRate); }
    STDMETHODIMP_(BOOL) HasVideo() override { return HasStream(IsVideo); }
    STDMETHODIMP_(BOOL) HasAudio() override { return HasStream(IsAudio); }

    STDMETHODIMP_(BOOL) IsPlaybackRateSupported(double rate) override {
        return Read([&] { return state_.SupportsRate(rate); });
    }

    STDMETHODIMP_(double) GetDuration() override {
        // Not a number until something is loaded, and infinite for a live source; GetCurrentTime
        // relies on both.
        return Read([&]() -> double {
            if (!state_.IsLoaded()) return NAN;
            return state_.media.isLive ? INFINITY : ConvertHnsToSeconds(state_.media.durationHns);
        });
    }

    STDMETHODIMP_(double) GetCurrentTime() override {
        // Keeps a position past the end at the duration: 10.02 of 10 seconds gives 10. The order
        // of the arguments matters, because std::min returns its first one when the comparison
        // with NAN is false, so the position survives while the duration is unknown.
        return std::min(ConvertHnsToSeconds(Get(state_.positionHns)), GetDuration());
    }

    STDMETHODIMP SetAutoPlay(BOOL plays) override {
        return Set("SetAutoPlay", settings_.playsWhenLoaded, plays != 0);
    }
    STDMETHODIMP SetLoop(BOOL loops) override { return Set("SetLoop", settings_.loops, loops != 0); }
    STDMETHODIMP SetMuted(BOOL isMuted) override { return Set("SetMuted", settings_.isMuted, isMuted != 0); }

    STDMETHODIMP SetVolume(double volume) override {
        // A value that is not a number fails both comparisons and is refused too. Refused values
        // never reach Command, so the log does not show them.
        return volume >= 0 && volume <= 1 ? Set("SetVolume", settings_.volume, volume) : E_INVALIDARG;
    }

    STDMETHODIMP SetBalance(double balance) override {
        return std::abs(balance) <= 1 ? Set("SetBalance", settings_.balance, balance) : E_INVALIDARG;
    }

    STDMETHODIMP SetPlaybackRate(double rate) override {
        // The check takes and releases the lock by itself before Set takes it again.
        return IsPlaybackRateSupported(rate) ? Set("SetPlaybackRate", settings_.rate, rate)
                                             : MF_E_UNSUPPORTED_RATE;
    }

    STDMETHODIMP SetDefaultPlaybackRate(double rate) override {
        return IsPlaybackRateSupported(rate) ? Set("SetDefaultPlaybackRate", settings_.defaultRate, rate)
                                             : MF_E_UNSUPPORTED_RATE;
    }

    STDMETHODIMP Play() override {
        return Command("Play", [&] { state_.Play(); });
    }
    STDMETHODIMP Pause() override {
        return Command("Pause", [&] { state_.Pause(); });
    }
    STDMETHODIMP SetCurrentTime(double seconds) override {
        return SetCurrentTimeEx(seconds, MF_MEDIA_ENGINE_SEEK_MODE_NORMAL);
    }

    STDMETHODIMP SetCurrentTimeEx(double seconds, MF_MEDIA_ENGINE_SEEK_MODE mode) override {
        // The mode changes only the logged name; both kinds of seek run the same steps.
        return Command(
            Describe(mode == MF_MEDIA_ENGINE_SEEK_MODE_NORMAL ? "Seek" : "SeekApproximately", {seconds}),
            [&] {
                RequireLoaded();
                // Checked before the rounding, because llround has no defined result for an
                // infinity or for a value that is not a number.
                ThrowIfFailed(std::isfinite(seconds) ? S_OK : E_INVALIDARG);
                state_.BeginSeek(std::llround(seconds * kHnsPerSecond));
            });
    }

    STDMETHODIMP FrameStep(BOOL forward) override {
        return Command(forward ? "StepForward" : "StepBackward", [&] {
            RequireLoaded();
            state_.Pause();
            const VideoFrame& frame = state_.dueFrame;
            // Steps are measured from the due frame: back from a frame at 800000 that lasts 400000
            // leads to 400000.
            state_.Reposition(forward ? frame.EndHns() : frame.timeHns - frame.durationHns);
            state_.isStepping = true;
        });
    }

    STDMETHODIMP GetNumberOfStreams(DWORD* count) override {
        return Query([&] { *count = state_.media.streams.size(); });
    }

    STDMETHODIMP GetStreamAttribute(DWORD index, REFGUID key, PROPVARIANT* value) override {
        StreamDescription stream;
        // The description is copied under the lock and read after it. Name and language are fields
        // of that description; other keys are looked up in the stream's media type.
        RETURN_IF_FAILED(Query([&] { stream = state_.media.streams[CheckStream(index)]; }));
        if (key == MF_SD_STREAM_NAME) return WriteText(stream.name, value);
        if (key == MF_SD_LANGUAGE) return WriteText(stream.language, value);
        return stream.type->GetItem(key, value);
    }

    STDMETHODIMP GetStreamSelection(DWORD index, BOOL* isSelected) override {
        return Query([&] { *isSelected = state_.requestedSelection[CheckStream(index)]; });
    }

    STDMETHODIMP SetStreamSelection(DWORD index, BOOL isSelected) override {
        // Changes only the request, which GetStreamSelection reads back at once; the settings take
        // it over in ApplyStreamSelections. The index is checked against the streams, so the
        // selection needs an entry for each of them.
        return Query([&] { state_.requestedSelection[CheckStream(index)] = isSelected; });
    }

    STDMETHODIMP ApplyStreamSelections() override {
        return Command("ApplyStreamSelections", [&] {
            RequireLoaded();
            settings_.selection = state_.requestedSelection;
            state_.Reposition(state_.positionHns);
        });
    }

    STDMETHODIMP GetNativeVideoSize(DWORD* width, DWORD* height) override {
        return Query([&] {
            // A width of 0 stands for no known video size and fails. Either output may be null.
            ThrowIfFailed(state_.videoSize.width > 0 ? S_OK : E_FAIL);
            if (width) *width = state_.videoSize.width;
            if (height) *height = state_.videoSize.height;
        });
    }

    STDMETHODIMP OnVideoStreamTick(LONGLONG* timeHns) override {
        if (!timeHns) return E_POINTER;
        // Locks by itself rather than through Query, because the wait below has to release the
        // mutex while it sleeps.
        std::unique_lock hold(state_.mutex);
        if (state_.isShutDown) return MF_E_SHUTDOWN;
        ++state_.tickCount;
        // Lets a test hold a tick back; a shutdown ends the wait as well.
        state_.changed.wait(hold, [&] { return !state_.conditions.holdsTicks || state_.isShutDown; });
        // Without a new frame the time means nothing, so it is one that no frame has.
        *timeHns = -1;
        // Clearing the mark makes each new frame announced once: a second tick before the next
        // frame returns S_FALSE and keeps the frame ticked before.
        if (!std::exchange(state_.isDueFrameNew, false)) return S_FALSE;
        // Kept apart from the due frame, which may move on before the host transfers what this
        // tick announced.
        state_.tickedFrame = state_.dueFrame;
        *timeHns = state_.tickedFrame.timeHns;
        return S_OK;
    }

    STDMETHODIMP TransferVideoFrame(IUnknown* surface, const MFVideoNormalizedRect* source,
                                    const RECT* destination, const MFARGB*) override {
        if (!surface || !destination) return E_POINTER;
        if (source) return E_NOTIMPL;
        VideoFrame frame;
        ComPtr<IMFDXGIDeviceManager> manager;
        // Takes what the copy needs under the lock, so that the copying itself runs without it.
        // The count goes up before the chosen result is thrown, so failed transfers count too.
        RETURN_IF_FAILED(Query([&] {
            ++state_.transferCount;
            ThrowIfFailed(state_.conditions.transferResult);
            frame = state_.tickedFrame;
            manager = state_.attachments.deviceManager;
        }));
        RequireProperUse(static_cast<bool>(frame), "a frame was transferred before a tick announced one");
        return Guard([&] {
            // Bitmaps come first and need no device; only a texture is checked against the device
            // manager.
            if (const auto bitmap = QueryAs<IWICBitmap>(surface))
                return frame.TransferTo(bitmap.Get(), *destination);
            const auto texture = QueryAs<ID3D11Texture2D>(surface);
            RequireProperUse(texture != nullptr,
                             "a frame was transferred into neither a texture nor a bitmap");
            RequireManagedDevice(manager.Get(), texture.Get());
            return frame.TransferTo(texture.Get(), *destination);
        });
    }

private:
    ~MediaEngine() override {
        // Destroying a std::thread that is still joinable ends the program, so a forgotten
        // shutdown is reported first.
        RequireProperUse(!thread_.joinable(), "it was released without a shutdown");
        --engineCount;
    }

    void* FindInterface(REFIID id) override {
        // IMFMediaEngineEx derives from IMFMediaEngine, so its pointer serves for both ids.
        return ComObject::FindInterface(id == __uuidof(IMFMediaEngine) ? __uuidof(IMFMediaEngineEx) : id);
    }

    template <class Body>
    std::invoke_result_t<Body> Read(Body&& body) {
        std::lock_guard hold(state_.mutex);
        return body();
    }

    template <class Value>
    Value Get(const Value& field) {
        return Read([&] { return field; });
    }

    // The body throws its failure.
    template <class Body>
    HRESULT Query(Body&& body) {
        std::lock_guard hold(state_.mutex);
        // The shutdown test and the body share one lock, so no shutdown can come between them. The
        // body's own value is dropped, and reaching its end means S_OK.
        return state_.isShutDown ? MF_E_SHUTDOWN : Guard([&] { return body(), S_OK; });
    }

    template <class Body>
    HRESULT Command(std::string description, Body&& body) {
        return Query([&] {
            // Logged before the body runs, so a command that fails is in the log too, while one
            // after the shutdown is not. A body that throws skips the Touch.
            state_.commands.push_back(std::move(description));
            body();
            state_.Touch();
        });
    }

    template <class Value>
    HRESULT Set(const char* name, Value& field, Value value) {
        return Command(Describe(name, {static_cast<double>(value)}), [&] { field = value; });
    }

    HRESULT Insert(const char* name, std::vector<Effect>& effects, IUnknown* effect, bool isOptional) {
        // The effect is questioned before the lock is taken, since that runs the caller's code.
        ReportIdentity(name, effect);
        const auto transform = QueryAs<IMFTransform>(effect);
        RequireProperUse(transform != nullptr, "an effect is no transform");
        return Command(std::string(name) + (isOptional ? " optional" : " required"), [&] {
            RequireProperUse(settings_.url.empty(), "an effect was inserted after the source was set");
            ThrowIfFailed(state_.conditions.effectResult);
            effects.push_back({transform, isOptional});
        });
    }

    HRESULT ListRanges(const std::optional<std::vector<SecondsRange>>& chosen, IMFMediaTimeRange** out) {
        return Query([&] {
            std::vector<SecondsRange> ranges;
            // Before the load the list is empty and the call still succeeds. After it, a chosen
            // list is used even when it is empty; only a missing one is replaced by a single range
            // over the whole duration.
            if (state_.IsLoaded())
                ranges = chosen.value_or(
                    std::vector{SecondsRange{0, ConvertHnsToSeconds(state_.media.durationHns)}});
            *out = MakeCom<MediaTimeRanges>(ranges).Detach();
        });
    }

    bool HasStream(bool (*isWanted)(IMFMediaType*)) {
        std::lock_guard hold(state_.mutex);
        return state_.IsLoaded() && std::ranges::any_of(state_.media.streams, [&](const auto& stream) {
                   return isWanted(stream.type.Get());
               });
    }

    // Throws, and reads the state without locking, so it belongs inside the body of a Query or
    // Command; the same holds for CheckStream.
    void RequireLoaded() const { ThrowIfFailed(state_.IsLoaded() ? S_OK : MF_E_INVALIDREQUEST); }

    DWORD CheckStream(DWORD index) const {
        ThrowIfFailed(index < state_.media.streams.size() ? S_OK : MF_E_INVALIDSTREAMNUMBER);
        return index;
    }

    // The order of these members matters: the references point into the shared state, and the
    // thread comes last so that it starts when the rest is set.
    const std::shared_ptr<EngineState> shared_;
    EngineState& state_;
    EngineSettings& settings_;
    std::thread thread_;
};

}  // namespace

ComPtr<IMFMediaEngineEx> MakeMediaEngine(std::shared_ptr<EngineState> state, FeedOpener openFeed) {
    // The pipeline's thread starts during this call, so the state may already be changing when the
    // caller gets the engine.
    return MakeCom<MediaEngine>(std::move(state), std::move(openFeed));
}

int CountMediaEngines() {
    return engineCount;
}

}  // namespace Pelora::Testing
