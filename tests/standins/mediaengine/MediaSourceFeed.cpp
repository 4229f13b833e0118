#include "tests/standins/mediaengine/MediaSourceFeed.h"

#include "platform/PropVariant.h"
#include "tests/standins/mediaengine/Misuse.h"
#include "tests/support/ComIdentity.h"
#include "tests/support/Wait.h"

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

class MediaSourceFeed final : public SampleFeed {
public:
    explicit MediaSourceFeed(ComPtr<IMFMediaSource> source) : source_(std::move(source)) {}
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
        ComPtr<IMFRateSupport> rates;
        float fastest = 1;
        if (SUCCEEDED(MFGetService(source_.Get(), MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&rates))))
            rates->GetFastestRate(MFRATE_FORWARD, FALSE, &fastest);
        description_.fastestRate = fastest;
    }

    MediaDescription Describe() const override { return description_; }

    void Start(int64_t positionHns, const std::vector<bool>& selection) override {
        for (DWORD index = 0; index < streams_.size(); ++index) {
            ThrowIfFailed(selection[index] ? presentation_->SelectStream(index)
                                           : presentation_->DeselectStream(index));
        }
        const PropVariant position(positionHns);
        ThrowIfFailed(source_->Start(presentation_.Get(), &GUID_NULL, &position));
        RequireProperUse(WaitUntil([&] { return ReadSourceEvents(); }), "a source never completed its start");
        for (size_t index = 0; index < streams_.size(); ++index) {
            if (selection[index]) AwaitStart(streams_[index]);
        }
    }

    void SetRate(double rate) override { AnnounceRate(source_.Get(), rate); }

    Pulled Pull(size_t index) override {
        ReadSourceEvents();
        Stream& stream = streams_[index];
        if (ComPtr<IMFSample> sample = ReadStreamEvents(stream)) return {sample, stream.type};
        if (stream.phase == Phase::Idle) {
            const HRESULT result = stream.object->RequestSample(nullptr);
            if (result != MF_E_END_OF_STREAM) ThrowIfFailed(result);
            stream.phase = Phase::Requested;
        }
        return {.isEnd = stream.phase == Phase::Ended};
    }

private:
    enum class Phase { Idle, Requested, Ended };

    struct Stream {
        DWORD id = 0;
        ComPtr<IMFMediaType> type;
        ComPtr<IMFMediaStream> object;
        Phase phase = Phase::Idle;
    };

    // True when a start has completed.
    bool ReadSourceEvents() {
        MediaEventType type = MEUnknown;
        while (const ComPtr<IMFMediaEvent> event = PollEvent(source_.Get(), type)) {
            if (type == MESourceStarted || type == MESourceSeeked) return true;
            if (type == MENewStream || type == MEUpdatedStream)
                Adopt(ReadEventObject<IMFMediaStream>(event.Get()));
        }
        return false;
    }

    void Adopt(const ComPtr<IMFMediaStream>& object) {
        ReportIdentity("media stream", object.Get());
        ComPtr<IMFStreamDescriptor> descriptor;
        ThrowIfFailed(object->GetStreamDescriptor(&descriptor));
        DWORD id = 0;
        ThrowIfFailed(descriptor->GetStreamIdentifier(&id));
        for (Stream& stream : streams_) {
            if (stream.id == id) stream.object = object;
        }
    }

    // What comes before the start's own event belongs to the old position.
    static void AwaitStart(Stream& stream) {
        RequireProperUse(stream.object != nullptr, "a source did not announce a selected stream");
        const auto hasStarted = [&] {
            for (MediaEventType type = MEUnknown; PollEvent(stream.object.Get(), type);) {
                if (type == MEStreamStarted || type == MEStreamSeeked) return true;
            }
            return false;
        };
        RequireProperUse(WaitUntil(hasStarted), "a selected stream never started");
        stream.phase = Phase::Idle;
    }

    static ComPtr<IMFSample> ReadStreamEvents(Stream& stream) {
        MediaEventType type = MEUnknown;
        while (const ComPtr<IMFMediaEvent> event = PollEvent(stream.object.Get(), type)) {
            if (type == MEStreamFormatChanged) {
                stream.type = ReadEventObject<IMFMediaType>(event.Get());
            } else if (type == MEEndOfStream) {
                stream.phase = Phase::Ended;
            } else if (type == MEMediaSample) {
                stream.phase = Phase::Idle;
                return ReadEventObject<IMFSample>(event.Get());
            }
        }
        return nullptr;
    }

    ComPtr<IMFMediaSource> source_;
    ComPtr<IMFPresentationDescriptor> presentation_;
    std::vector<Stream> streams_;
    MediaDescription description_;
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
    // A request may always cross the end of its stream.
    if (status != MF_E_END_OF_STREAM) ThrowIfFailed(status);
    ThrowIfFailed(event->GetType(&type));
    return event;
}

void AnnounceRate(IUnknown* component, double rate) {
    ComPtr<IMFRateControl> control;
    if (SUCCEEDED(MFGetService(component, MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&control))))
        control->SetRate(FALSE, static_cast<float>(rate));
}

}  // namespace Pelora::Testing
