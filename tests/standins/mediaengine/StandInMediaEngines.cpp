#include "tests/standins/mediaengine/StandInMediaEngines.h"

#include "platform/MediaTime.h"
#include "tests/standins/mediaengine/MediaEngine.h"
#include "tests/standins/mediaengine/MediaSourceFeed.h"
#include "tests/standins/mediaengine/Misuse.h"
#include "tests/standins/mediaengine/SourceResolver.h"
#include "tests/support/ComIdentity.h"

#include <map>
#include <stdexcept>

namespace Pelora::Testing {
namespace {

// Decoded, it takes no more than a few hundred megabytes.
bool IsWorthRecording(const MediaDescription& media) {
    constexpr double kMostPixelSeconds = 4e6;
    double pixels = 100'000;
    for (const StreamDescription& stream : media.streams) {
        const FrameSize size = ReadFrameSize(stream.type.Get());
        pixels += 1.0 * size.width * size.height;
    }
    return !media.isLive && pixels * ConvertHnsToSeconds(media.durationHns) <= kMostPixelSeconds;
}

class MediaLibrary {
public:
    void Add(const std::wstring& url, Recording recording, bool isServed) {
        std::lock_guard hold(mutex_);
        (isServed ? served_ : decoded_)[url] = std::make_shared<Recording>(std::move(recording));
    }

    std::unique_ptr<SampleFeed> Open(const std::wstring& url, IPropertyStore* configuration) {
        if (auto feed = Find(served_, url)) return feed;
        if (auto source = ResolveWithLocalHandlers(url, configuration)) return MakeMediaSourceFeed(source);
        if (auto feed = Find(decoded_, url)) return feed;
        auto feed = MakeMediaSourceFeed(ResolveWithSystemHandlers(url));
        if (!IsWorthRecording(feed->Describe())) return feed;
        Add(url, Record(*feed), false);
        return Find(decoded_, url);
    }

private:
    using Recordings = std::map<std::wstring, std::shared_ptr<const Recording>>;

    std::unique_ptr<SampleFeed> Find(const Recordings& recordings, const std::wstring& url) {
        std::lock_guard hold(mutex_);
        const auto found = recordings.find(url);
        return found == recordings.end() ? nullptr : MakeRecordingFeed(found->second);
    }

    std::mutex mutex_;
    Recordings served_;
    Recordings decoded_;
};

std::shared_ptr<EngineState> MakeState(DWORD flags, IMFAttributes* attributes) {
    RequireProperUse(attributes && !(flags & ~MF_MEDIA_ENGINE_CREATEFLAGS_MASK),
                     "it was created with unknown flags or no attributes");
    auto state = std::make_shared<EngineState>();
    state->settings.creationFlags = flags;
    state->settings.outputFormat =
        static_cast<DXGI_FORMAT>(ReadNumber(attributes, MF_MEDIA_ENGINE_VIDEO_OUTPUT_FORMAT));
    EngineAttachments& attachments = state->attachments;
    attributes->GetUnknown(MF_MEDIA_ENGINE_CALLBACK, IID_PPV_ARGS(&attachments.callback));
    attributes->GetUnknown(MF_MEDIA_ENGINE_DXGI_MANAGER, IID_PPV_ARGS(&attachments.deviceManager));
    attributes->GetUnknown(MF_MEDIA_ENGINE_SOURCE_RESOLVER_CONFIG_STORE,
                           IID_PPV_ARGS(&attachments.resolverConfiguration));
    if (attachments.callback) ReportIdentity("media engine callback", attachments.callback.Get());
    RequireProperUse(attachments.callback && state->settings.outputFormat,
                     "a frame server needs a callback and an output format");
    state->timedText = MakeCom<TimedTextService>([weak = std::weak_ptr(state)] {
        const auto woken = weak.lock();
        if (!woken) return;
        std::lock_guard hold(woken->mutex);
        woken->Touch();
    });
    return state;
}

}  // namespace

class StandInMediaEngines::Factory final : public ComObject<IClassFactory, IMFMediaEngineClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown*, REFIID id, void** out) override { return QueryInterface(id, out); }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
    STDMETHODIMP CreateTimeRange(IMFMediaTimeRange**) override { return E_NOTIMPL; }
    STDMETHODIMP CreateError(IMFMediaError**) override { return E_NOTIMPL; }

    STDMETHODIMP CreateInstance(DWORD flags, IMFAttributes* attributes, IMFMediaEngine** engine) override {
        *engine = nullptr;
        RETURN_IF_FAILED(conditions.creationResult);
        return Guard([&] {
            latest = MakeState(flags, attributes);
            latest->conditions = conditions;
            *engine = MakeMediaEngine(latest, std::bind_front(&MediaLibrary::Open, library)).Detach();
            return *engine ? S_OK : E_OUTOFMEMORY;
        });
    }

    const std::shared_ptr<MediaLibrary> library = std::make_shared<MediaLibrary>();
    EngineConditions conditions;
    std::shared_ptr<EngineState> latest;
};

StandInMediaEngines::StandInMediaEngines(const EngineConditions& conditions)
    : isApartmentOurs_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))),
      factory_(MakeCom<Factory>()) {
    factory_->conditions = conditions;
    ThrowIfFailed(CoRegisterClassObject(CLSID_MFMediaEngineClassFactory, factory_->AsUnknown(),
                                        CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_));
}

StandInMediaEngines::~StandInMediaEngines() {
    CoRevokeClassObject(registration_);
    factory_.Reset();
    if (isApartmentOurs_) CoUninitialize();
}

EngineConditions& StandInMediaEngines::Conditions() {
    return factory_->conditions;
}

void StandInMediaEngines::Serve(const std::wstring& url, Recording recording) {
    factory_->library->Add(url, std::move(recording), true);
}

EngineControl StandInMediaEngines::Latest() const {
    if (!factory_->latest) throw std::logic_error("no stand-in media engine has been made");
    return EngineControl(factory_->latest);
}

int StandInMediaEngines::CountAlive() {
    return CountMediaEngines();
}

}  // namespace Pelora::Testing
