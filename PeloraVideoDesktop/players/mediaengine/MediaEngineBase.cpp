#include "PeloraVideoDesktop/players/mediaengine/MediaEngineBase.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

#include <cmath>
#include <utility>

namespace Quen::Win8MediaFoundationEngine {

using namespace Pelora;

bool MediaEngineBase::OpenSource(const wchar_t* path) {
    CloseBeforeOpen();
    std::lock_guard hold(lock_);
    if (!CreateMediaEngine()) return false;
    InsertEffects(path);
    const std::unique_ptr<wchar_t, decltype(&SysFreeString)> source(SysAllocString(path), SysFreeString);
    return source && engine_->SetSource(source.get()) == S_OK;
}

bool MediaEngineBase::CreateEngineWith(IMFAttributes* attributes, DXGI_FORMAT outputFormat) {
    DWORD flags = options_.realTimeMode ? MF_MEDIA_ENGINE_REAL_TIME_MODE : 0;
    if (options_.audioOutputMode == AudioOutputMode::None) flags |= MF_MEDIA_ENGINE_FORCEMUTE;

    notify_ = MakeCom<MediaEngineNotify>(static_cast<MediaEngineNotifyCallback&>(*this));
    ComPtr<IMFMediaEngineClassFactory> factory;
    ComPtr<IMFMediaEngine> engine;
    if (!notify_ || FAILED(attributes->SetUnknown(MF_MEDIA_ENGINE_CALLBACK, notify_.Get())) ||
        FAILED(attributes->SetUINT32(MF_MEDIA_ENGINE_VIDEO_OUTPUT_FORMAT, outputFormat)) ||
        FAILED(CoCreateInstance(CLSID_MFMediaEngineClassFactory, nullptr, CLSCTX_ALL,
                                IID_PPV_ARGS(factory.GetAddressOf()))) ||
        factory->CreateInstance(flags, attributes, &engine) != S_OK) {
        return false;
    }
    {
        std::lock_guard hold(captureLock_);
        engine_ = engine;
    }
    extendedEngine_ = QueryAs<IMFMediaEngineEx>(engine_);
    if (options_.textTracks && extendedEngine_) textTracks_.Connect(extendedEngine_.Get());
    return true;
}

void MediaEngineBase::CloseBeforeOpen() {
    if (!engine_) return;
    const bool hasMips = hasMips_;
    Close();
    hasMips_ = hasMips;
}

void MediaEngineBase::Close() {
    std::lock_guard hold(lock_);
    if (notify_) std::exchange(notify_, nullptr)->Disconnect();
    canPlay_ = false;
    textTracks_ = {};
    extendedEngine_.Reset();

    std::unique_lock holdCapture(captureLock_);
    const Effects effects = std::exchange(effects_, {});
    const ComPtr<IMFMediaEngine> engine = std::exchange(engine_, nullptr);
    holdCapture.unlock();
    if (effects.capture) effects.capture->SetAttachedToEngine(false);
    if (engine) engine->Shutdown();
    // The engine may let go of its effects only later; the decode threads end with the player.
    if (effects.decoder) effects.decoder->Shutdown();

    hapSink_.reset();
    media_ = {};
    size_ = pendingSize_ = checkedSize_ = VideoSize();
    presentationTimeHns_ = kNoTime;
    hasMips_ = isPlaying_ = isStalled_ = false;
    textureFrameCount_ = seekCount_ = seeksCompleted_ = 0;
    error_.Clear();
}

HRESULT MediaEngineBase::EventNotify(DWORD event, DWORD_PTR, DWORD) {
    switch (event) {
    case MF_MEDIA_ENGINE_EVENT_ERROR: OnError(); break;
    case MF_MEDIA_ENGINE_EVENT_WAITING: isStalled_ = true; break;
    case MF_MEDIA_ENGINE_EVENT_CANPLAY:
    case MF_MEDIA_ENGINE_EVENT_CANPLAYTHROUGH: canPlay_ = true; break;
    case MF_MEDIA_ENGINE_EVENT_SEEKING: ++seekCount_; break;
    case MF_MEDIA_ENGINE_EVENT_SEEKED: seeksCompleted_ = seekCount_.load(); break;
    case MF_MEDIA_ENGINE_EVENT_ENDED: isPlaying_ = false; break;
    case MF_MEDIA_ENGINE_EVENT_FORMATCHANGE: OnFormatChange(); break;
    default: break;
    }
    return S_OK;
}

void MediaEngineBase::OnError() {
    ComPtr<IMFMediaError> error;
    if (engine_) engine_->GetError(&error);
    error_.Report(PlayerErrorCode::LoadFailed, error ? error->GetExtendedErrorCode() : S_OK);
}

// On the game thread, never in an engine event: the renderers are not to be asked there.
void MediaEngineBase::CheckPictureFits(VideoSize size) {
    if (size.IsEmpty() || std::exchange(checkedSize_, size) == size) return;
    for (const std::shared_ptr<Renderer>& renderer : {GetUnityRenderer(), GetPrivateRenderer()}) {
        if (renderer && !renderer->CanHoldTexture(size.width, size.height)) {
            error_.Report(PlayerErrorCode::DecodeFailed, kPictureTooLarge);
            return;
        }
    }
}

// An adaptive stream changes its size all the time. The texture only ever grows for that; a smaller
// picture of the same shape is scaled up into it.
void MediaEngineBase::OnFormatChange() {
    const VideoSize native = GetNativeVideoSize();
    if (native.IsEmpty()) return;
    const VideoSize current = size_;
    const auto shape = [](VideoSize size) {
        return static_cast<float>(size.width) / static_cast<float>(size.height);
    };
    const bool isLarger = native.width > current.width && native.height > current.height;
    if (native == current) {
        pendingSize_ = current;  // back where the textures are: a change still pending is void
    } else if (isLarger || shape(native) != shape(current)) {
        pendingSize_ = native;
    }
}

VideoSize MediaEngineBase::GetNativeVideoSize() {
    // For Hap and NotchLC the engine knows only the size of the placeholders.
    if (const auto sink = effects_.decoder ? effects_.decoder->GetSink() : nullptr) {
        return {sink->GetWidth(), sink->GetHeight()};
    }
    DWORD width = 0;
    DWORD height = 0;
    if (!engine_ || FAILED(engine_->GetNativeVideoSize(&width, &height))) return {};
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

bool MediaEngineBase::HasVideo() {
    return canPlay_ && engine_->HasVideo() && !GetNativeVideoSize().IsEmpty();
}

bool MediaEngineBase::HasMetaData() {
    return canPlay_ && engine_->GetReadyState() >= MF_MEDIA_ENGINE_READY_HAVE_METADATA &&
           media_.isMetadataRead;
}

void MediaEngineBase::Update() {
    std::lock_guard hold(lock_);
    if (!canPlay_) return;
    ApplyDeferredSettings();
    ApplyPendingSeek();
    media_.haveTracksChanged = false;
    UpdateTextState();
    UpdateAudioGrabberState();
    RefreshHapSink();

    if (!media_.isMetadataRead) {
        if (!ReadMetadata()) return;
    } else if (media_.isLive) {
        RecoverFromLiveStall();
    }
    CheckPictureFits(pendingSize_);
    UpdateFrame();
}

void MediaEngineBase::ExtractFrame() {
    ServeExtraction([this] {
        Update();
        Render(true);
    });
}

void MediaEngineBase::RefreshHapSink() {
    auto sink = effects_.decoder ? effects_.decoder->GetSink() : nullptr;
    if (sink == hapSink_) return;
    hapSink_ = std::move(sink);
    if (hapSink_) pendingSize_ = VideoSize{hapSink_->GetWidth(), hapSink_->GetHeight()};
}

bool MediaEngineBase::ReadMetadata() {
    if (engine_->GetReadyState() < MF_MEDIA_ENGINE_READY_HAVE_METADATA) return true;
    const bool hasVideo = HasVideo();
    if (hasVideo) {
        const VideoSize native = GetNativeVideoSize();
        if (native.IsEmpty()) return false;
        // A reloaded live stream has textures already, so its size goes the way of any other change.
        pendingSize_ = native;
        if (size_.load().IsEmpty()) size_ = native;
        media_.frameRate = GetStreams(TrackType::Video).QueryVideoFrameRate();
        OnVideoSizeRead();
    }
    if (hasVideo || HasAudio()) {
        RefreshSeekableRange();
        GetBufferedRanges({});
        media_.isLive = std::isinf(GetDuration());
        media_.isMetadataRead = media_.haveTracksChanged = true;
    }
    return true;
}

// The engine does not come back by itself once a live stream has run dry. It plays again by itself
// once reloaded, so the player stays playing: a later stall is recovered too. The reload answers the
// stall and the buffer that ran dry, so that only a stall or a loss after it counts: a stream without
// pictures never clears the stall by a transfer, and a reloaded buffer may take a while to fill.
void MediaEngineBase::RecoverFromLiveStall() {
    RefreshSeekableRange();
    GetBufferedRanges({});
    if (!isPlaying_ || IsFinished()) return;
    const bool hasLostItsBuffer = media_.bufferedRangeCount == 0 && media_.mostBufferedRanges > 0;
    if (!hasLostItsBuffer && (IsBuffering() || !isStalled_)) return;
    engine_->Pause();
    isStalled_ = false;
    media_.mostBufferedRanges = 0;
    media_.isMetadataRead = false;
    engine_->SetAutoPlay(TRUE);
    engine_->Load();
}

std::optional<int64_t> MediaEngineBase::ReadFrameTime() {
    LONGLONG timeHns = 0;
    // S_FALSE is "no new frame", and leaves the time meaningless.
    if (!engine_ || engine_->OnVideoStreamTick(&timeHns) != S_OK) return std::nullopt;
    return timeHns;
}

std::optional<int64_t> MediaEngineBase::PollNewFrame() {
    const std::optional<int64_t> timeHns = ReadFrameTime();
    return timeHns != presentationTimeHns_ ? timeHns : std::nullopt;
}

void MediaEngineBase::SkipCurrentFrame() {
    presentationTimeHns_ = ReadFrameTime().value_or(0);
}

bool MediaEngineBase::TransferFrame(IUnknown* target, VideoSize targetSize, int64_t timeHns) {
    const RECT whole = {0, 0, targetSize.width, targetSize.height};
    const bool isTransferred = SUCCEEDED(engine_->TransferVideoFrame(target, nullptr, &whole, nullptr));
    if (isTransferred) {
        presentationTimeHns_ = timeHns;
    } else {
        error_.Report(PlayerErrorCode::DecodeFailed);
    }
    isStalled_ = false;
    return isTransferred;
}

bool MediaEngineBase::AdoptPendingSize() {
    const VideoSize pending = pendingSize_;
    return size_.exchange(pending) != pending;
}

int64_t MediaEngineBase::GetTextureTimeStamp() {
    std::lock_guard hold(lock_);
    return hapSink_ ? hapSink_->LastPresentedTime() : presentationTimeHns_;
}

float MediaEngineBase::GetTexturePixelAspectRatio() {
    std::lock_guard hold(lock_);
    return hapSink_ ? hapSink_->GetPixelAspectRatio() : 1.0f;
}

}  // namespace Quen::Win8MediaFoundationEngine
