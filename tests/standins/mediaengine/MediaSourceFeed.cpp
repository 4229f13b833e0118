#include "tests/standins/mediaengine/MediaSourceFeed.h"

#include "platform/PropVariant.h"
#include "tests/standins/mediaengine/Misuse.h"
#include "tests/support/ComIdentity.h"
#include "tests/support/Settings.h"
#include "tests/support/Wait.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <random>

namespace Pelora::Testing {
namespace {

template <class Interface>
ComPtr<Interface> ReadEventObject(IMFMediaEvent* event) {
    PropVariant value;
    ThrowIfFailed(event->GetValue(&value));
    ComPtr<Interface> object = value.vt == VT_UNKNOWN ? QueryAs<Interface>(value.punkVal) : nullptr;
    RequireProperUse(object != nullptr, "a source's event lacks its object");
    return object;
}

std::wstring ReadText(IMFAttributes* attributes, REFGUID key) {
    wchar_t text[256] = {};
    attributes->GetString(key, text, std::size(text), nullptr);
    return text;
}

// The system's sources decode by themselves. Of what they offer, take what a decoder would give.
ComPtr<IMFMediaType> ChooseType(IMFStreamDescriptor* descriptor) {
    ComPtr<IMFMediaTypeHandler> handler;
    ThrowIfFailed(descriptor->GetMediaTypeHandler(&handler));
    ComPtr<IMFMediaType> chosen;
    ThrowIfFailed(handler->GetMediaTypeByIndex(0, &chosen));
    ComPtr<IMFMediaType> offered;
    for (DWORD index = 0; SUCCEEDED(handler->GetMediaTypeByIndex(index, &offered)); ++index) {
        if (ReadGuid(offered.Get(), MF_MT_SUBTYPE) == MFVideoFormat_NV12) chosen = offered;
    }
    ThrowIfFailed(handler->SetCurrentMediaType(chosen.Get()));
    return chosen;
}

// Wine's own sources fault when they resume from a pause, and are not ours to test: only the sources that
// a plugin made are paused.
bool IsFromAPlugin(IUnknown* object) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(*reinterpret_cast<void**>(object)), &module);
    return module && module == GetModuleHandleW(L"PeloraVideo.dll");
}

// What a session hands to RequestSample, to find again on the sample that answers it.
struct RequestToken final : ComObject<IUnknown> {};

// Every feed of the program draws from one generator. Its seed goes to the test's output, and is taken
// from the environment when it is set there, so that a failure seen once can be made again.
class HabitDraws {
public:
    static unsigned Draw() {
        static HabitDraws draws;
        std::lock_guard hold(draws.mutex_);
        return draws.generator_();
    }

private:
    HabitDraws() {
        const int seed = ReadSetting("PELORA_FEED_SEED", static_cast<int>(std::random_device()() >> 1));
        std::fprintf(stderr, "source feeds: PELORA_FEED_SEED=%d\n", seed);
        generator_.seed(static_cast<unsigned>(seed));
    }

    std::mutex mutex_;
    std::mt19937 generator_;
};

// How this session drives its source, where the documentation leaves a session free to choose. Each
// feed draws its own, so that over a run of tests every way is taken; the draw goes to the test's output,
// so that a failure says which way it took.
struct SessionHabits {
    SessionHabits() {
        const auto random = &HabitDraws::Draw;
        requestsAhead = 1 + random() % 3;
        samplesBetweenPauses = random() % 2 == 0 ? 0 : 2 + random() % 5;
        stopsBeforeSeeking = random() % 2 == 0;
        std::fprintf(stderr, "source feed: %zu requests ahead, a pause every %u samples (0: none), %s\n",
                     requestsAhead, samplesBetweenPauses,
                     stopsBeforeSeeking ? "stops before seeking" : "seeks without stopping");
    }

    size_t requestsAhead;           // outstanding requests for each stream
    unsigned samplesBetweenPauses;  // 0: never pauses by itself
    bool stopsBeforeSeeking;
};

class MediaSourceFeed final : public SampleFeed {
public:
    explicit MediaSourceFeed(ComPtr<IMFMediaSource> source)
        : source_(std::move(source)), canPause_(IsFromAPlugin(source_.Get())) {}
    ~MediaSourceFeed() override { source_->Shutdown(); }

    void ReadPresentation() {
        ThrowIfFailed(source_->CreatePresentationDescriptor(&presentation_));
        ReportIdentity("presentation descriptor", presentation_.Get());
        DWORD count = 0;
        ThrowIfFailed(presentation_->GetStreamDescriptorCount(&count));
        for (DWORD index = 0; index < count; ++index) {
            BOOL isSelected = FALSE;
            ComPtr<IMFStreamDescriptor> descriptor;
            ThrowIfFailed(presentation_->GetStreamDescriptorByIndex(index, &isSelected, &descriptor));
            ReportIdentity("stream descriptor", descriptor.Get());
            Stream& stream = streams_.emplace_back();
            ThrowIfFailed(descriptor->GetStreamIdentifier(&stream.id));
            stream.type = ChooseType(descriptor.Get());
            description_.streams.push_back({stream.type, ReadText(descriptor.Get(), MF_SD_STREAM_NAME),
                                            ReadText(descriptor.Get(), MF_SD_LANGUAGE)});
        }
        UINT64 durationHns = 0;
        description_.isLive = FAILED(presentation_->GetUINT64(MF_PD_DURATION, &durationHns));
        description_.durationHns = static_cast<int64_t>(durationHns);
        float fastest = 1;
        MFGetService(source_.Get(), MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&rateControl_));
        if (SUCCEEDED(MFGetService(source_.Get(), MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&rateSupport_))))
            rateSupport_->GetFastestRate(MFRATE_FORWARD, FALSE, &fastest);
        description_.fastestRate = fastest;
    }

    MediaDescription Describe() const override { return description_; }

    void Start(int64_t positionHns, const std::vector<bool>& selection) override {
        if (isStarted_ && habits_.stopsBeforeSeeking) Stop();
        for (DWORD index = 0; index < streams_.size(); ++index) {
            ThrowIfFailed(selection[index] ? presentation_->SelectStream(index)
                                           : presentation_->DeselectStream(index));
            streams_[index].isSelected = selection[index];
        }
        // From the stopped state an empty position is the start of the presentation.
        const PropVariant start, position(positionHns);
        const bool isFromTheStart = !isStarted_ && positionHns == 0;
        ThrowIfFailed(source_->Start(presentation_.Get(), &GUID_NULL, isFromTheStart ? &start : &position));
        AwaitSourceEvent({MESourceStarted, MESourceSeeked}, "a source never completed its start");
        isStarted_ = true;
        hasPresentationEnded_ = false;  // that was the end of the old position
        for (Stream& stream : streams_) {
            if (stream.isSelected) AwaitStart(stream);
        }
    }

    void SetRate(double rate) override {
        if (!rateControl_ || !IsRateSupported(static_cast<float>(rate))) return;
        ThrowIfFailed(rateControl_->SetRate(FALSE, static_cast<float>(rate)));
        AwaitSourceEvent({MESourceRateChanged}, "a source did not announce its new rate");
    }

    Pulled Pull(size_t index) override {
        ReadSourceEvents();
        Stream& stream = streams_[index];
        ReadStreamEvents(stream);
        RequestAhead(stream);
        if (stream.ready.empty()) return {.isEnd = IsOver(stream)};
        Pulled pulled = std::move(stream.ready.front());
        stream.ready.pop_front();
        if (canPause_ && habits_.samplesBetweenPauses != 0 &&
            ++samplesSincePause_ == habits_.samplesBetweenPauses)
            PauseAndResume();
        return pulled;
    }

private:
    struct Stream {
        DWORD id = 0;
        ComPtr<IMFMediaType> type;
        ComPtr<IMFMediaStream> object;
        bool isSelected = false;
        bool hasEnded = false;
        MediaEventType state = MEUnknown;     // the last change of state that it announced
        std::deque<ComPtr<IUnknown>> tokens;  // of the requests not yet answered, oldest first
        std::deque<Pulled> ready;
    };

    bool IsRateSupported(float rate) const {
        float nearest = 0;
        return rateSupport_ && SUCCEEDED(rateSupport_->IsRateSupported(FALSE, rate, &nearest)) &&
               nearest == rate;
    }

    // Waits for one of the wanted events, handling the others on the way, and returns it.
    ComPtr<IMFMediaEvent> AwaitSourceEvent(std::initializer_list<MediaEventType> wanted, const char* misuse) {
        ComPtr<IMFMediaEvent> found;
        RequireProperUse(WaitUntil([&] { return (found = ReadSourceEvents(wanted)) != nullptr; }), misuse);
        return found;
    }

    ComPtr<IMFMediaEvent> ReadSourceEvents(std::initializer_list<MediaEventType> wanted = {}) {
        MediaEventType type = MEUnknown;
        while (ComPtr<IMFMediaEvent> event = PollEvent(source_.Get(), type)) {
            if (type == MENewStream || type == MEUpdatedStream)
                Adopt(ReadEventObject<IMFMediaStream>(event.Get()));
            if (type == MEEndOfPresentation) hasPresentationEnded_ = true;
            if (std::ranges::count(wanted, type) != 0) return event;
        }
        return nullptr;
    }

    // Each start announces the streams again, which are checked once.
    void Adopt(const ComPtr<IMFMediaStream>& object) {
        if (std::ranges::any_of(streams_, [&](const Stream& stream) { return stream.object == object; }))
            return;
        ReportIdentity("media stream", object.Get());
        ComPtr<IMFStreamDescriptor> descriptor;
        ThrowIfFailed(object->GetStreamDescriptor(&descriptor));
        DWORD id = 0;
        ThrowIfFailed(descriptor->GetStreamIdentifier(&id));
        for (Stream& stream : streams_) {
            if (stream.id == id) stream.object = object;
        }
    }

    // The end of the presentation, not of the streams, tells that the playback has ended.
    bool IsOver(const Stream& stream) const {
        if (!stream.hasEnded) return false;
        const bool isLast = std::ranges::all_of(
            streams_, [](const Stream& other) { return !other.isSelected || other.hasEnded; });
        return !isLast || hasPresentationEnded_;
    }

    // What comes before the start's own event belongs to the old position, requests included.
    void AwaitStart(Stream& stream) {
        RequireProperUse(stream.object != nullptr, "a source did not announce a selected stream");
        stream.tokens.clear();
        stream.ready.clear();
        stream.hasEnded = false;
        const auto hasStarted = [&] {
            for (MediaEventType type = MEUnknown; PollEvent(stream.object.Get(), type);) {
                if (type == MEStreamStarted || type == MEStreamSeeked) return true;
            }
            return false;
        };
        RequireProperUse(WaitUntil(hasStarted), "a selected stream never started");
    }

    void ReadStreamEvents(Stream& stream) {
        MediaEventType type = MEUnknown;
        while (const ComPtr<IMFMediaEvent> event = PollEvent(stream.object.Get(), type)) {
            if (type == MEStreamStarted || type == MEStreamPaused || type == MEStreamStopped) {
                stream.state = type;
            } else if (type == MEStreamFormatChanged) {
                stream.type = ReadEventObject<IMFMediaType>(event.Get());
            } else if (type == MEEndOfStream) {
                stream.hasEnded = true;
                stream.tokens.clear();
            } else if (type == MEMediaSample) {
                Receive(stream, ReadEventObject<IMFSample>(event.Get()));
            }
        }
    }

    static void Receive(Stream& stream, const ComPtr<IMFSample>& sample) {
        RequireProperUse(!stream.hasEnded, "a stream sent a sample after its end");
        RequireProperUse(!stream.tokens.empty(), "a stream sent a sample that nobody asked for");
        ComPtr<IUnknown> token;
        sample->GetUnknown(MFSampleExtension_Token, IID_PPV_ARGS(&token));
        RequireProperUse(token == stream.tokens.front(), "a sample did not carry the token of its request");
        stream.tokens.pop_front();
        stream.ready.push_back({sample, stream.type});
    }

    void RequestAhead(Stream& stream) {
        while (!stream.hasEnded && stream.tokens.size() + stream.ready.size() < habits_.requestsAhead) {
            const auto token = MakeCom<RequestToken>();
            const HRESULT result = stream.object->RequestSample(token.Get());
            // A request may cross the end, which the stream then announces.
            if (result == MF_E_END_OF_STREAM) return;
            ThrowIfFailed(result);
            stream.tokens.push_back(QueryAs<IUnknown>(token));
        }
    }

    // Runs a change of state of the source, and waits for its streams to follow.
    void Change(const std::function<HRESULT()>& call, MediaEventType sourceEvent, MediaEventType streamEvent,
                const char* misuse) {
        for (Stream& stream : streams_) stream.state = MEUnknown;
        ThrowIfFailed(call());
        AwaitSourceEvent({sourceEvent}, misuse);
        for (Stream& stream : streams_) {
            const auto hasFollowed = [&] {
                ReadStreamEvents(stream);
                return stream.state == streamEvent;
            };
            if (stream.isSelected) RequireProperUse(WaitUntil(hasFollowed), misuse);
        }
    }

    // A paused source keeps the requests that it has, and takes new ones.
    void PauseAndResume() {
        samplesSincePause_ = 0;
        Change([&] { return source_->Pause(); }, MESourcePaused, MEStreamPaused, "a source never paused");
        for (Stream& stream : streams_) {
            if (stream.isSelected) RequestAhead(stream);
        }
        const PropVariant here;
        Change([&] { return source_->Start(presentation_.Get(), &GUID_NULL, &here); }, MESourceStarted,
               MEStreamStarted, "a source never resumed");
    }

    void Stop() {
        Change([&] { return source_->Stop(); }, MESourceStopped, MEStreamStopped, "a source never stopped");
        isStarted_ = false;
    }

    const SessionHabits habits_;
    ComPtr<IMFMediaSource> source_;
    const bool canPause_;
    ComPtr<IMFPresentationDescriptor> presentation_;
    ComPtr<IMFRateControl> rateControl_;
    ComPtr<IMFRateSupport> rateSupport_;
    std::vector<Stream> streams_;
    MediaDescription description_;
    bool isStarted_ = false;
    bool hasPresentationEnded_ = false;
    unsigned samplesSincePause_ = 0;
};

}  // namespace

std::unique_ptr<SampleFeed> MakeMediaSourceFeed(ComPtr<IMFMediaSource> source) {
    auto feed = std::make_unique<MediaSourceFeed>(std::move(source));
    feed->ReadPresentation();
    return feed;
}

ComPtr<IMFMediaEvent> PollEvent(IMFMediaEventGenerator* generator, MediaEventType& type) {
    ComPtr<IMFMediaEvent> event;
    const HRESULT result = generator->GetEvent(MF_EVENT_FLAG_NO_WAIT, &event);
    if (result == MF_E_NO_EVENTS_AVAILABLE) return nullptr;
    ThrowIfFailed(result);
    HRESULT status = S_OK;
    ThrowIfFailed(event->GetStatus(&status));
    ThrowIfFailed(status);
    ThrowIfFailed(event->GetType(&type));
    return event;
}

void AnnounceRate(IUnknown* component, double rate) {
    ComPtr<IMFRateControl> control;
    if (SUCCEEDED(MFGetService(component, MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&control))))
        control->SetRate(FALSE, static_cast<float>(rate));
}

}  // namespace Pelora::Testing
