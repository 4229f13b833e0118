/*
 * Opens and closes the player and describes the media engine that it needs. OpenSource shuts what
 * is open, makes the frame queue if buffering is on, and goes on to the base class, which calls
 * back into CreateMediaEngine. Close ends the buffering thread first, then the engine, then the
 * textures.
 */
#include "PeloraVideoDesktop/players/hardware/MediaEnginePlayer.h"

#include "platform/PropVariant.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

#include <mfreadwrite.h>
#include <propsys.h>

namespace Quen::Win8Hardware {
namespace {

using namespace Pelora;

// About how far the buffered picture runs behind the media engine.
constexpr int64_t kAutomaticDelayFrames = 6;

HRESULT CreateDeviceManager(ComPtr<IMFDXGIDeviceManager>& manager) {
    UINT resetToken = 0;
    RETURN_IF_FAILED(MFCreateDXGIDeviceManager(&resetToken, &manager));
    const auto unityRenderer = GetUnityRenderer();
    // Without a renderer the manager goes back with no device set, which still counts as success.
    if (!unityRenderer) return S_OK;
    const auto privateRenderer = GetPrivateRenderer();
    return manager->ResetDevice((privateRenderer ? privateRenderer : unityRenderer)->GetNativeDevice(),
                                resetToken);
}

HRESULT CreateResolverConfiguration(IUnknown* options, ComPtr<IPropertyStore>& store) {
    RETURN_IF_FAILED(PSCreateMemoryPropertyStore(IID_PPV_ARGS(store.ReleaseAndGetAddressOf())));
    RETURN_IF_FAILED(store->SetValue(kPlayerOptionsKey, PropVariant(options)));
    return store->Commit();
}

// The delay is needed before the engine has opened the file, so a reader of its own looks first.
int64_t ReadFrameDurationHns(const wchar_t* path) {
    ComPtr<IMFSourceReader> reader;
    ComPtr<IMFMediaType> type;
    UINT32 numerator = 0;
    UINT32 denominator = 0;
    if (FAILED(MFCreateSourceReaderFromURL(path, nullptr, &reader)) ||
        FAILED(reader->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, &type)) ||
        FAILED(MFGetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, &numerator, &denominator))) {
        return 0;
    }
    // At 30000/1001 frames per second this is about 333,667 units of 100 ns.
    return Rescale(kHnsPerSecond, denominator, numerator);
}

}  // namespace

MediaEnginePlayer::MediaEnginePlayer() : resolverOptions_(MakeCom<MediaEnginePlayerOptions>()) {
    if (!resolverOptions_) throw std::bad_alloc();
}

MediaEnginePlayer::~MediaEnginePlayer() {
    // A resolver that still holds the options after this reads false from them.
    resolverOptions_->SetCustomMovParserEnabled(false);
    Close();
}

bool MediaEnginePlayer::OpenSource(const wchar_t* path) {
    // Must come before the lock: closing joins the buffering thread, whose passes take that same
    // lock. The base class calls this again, but engine_ is null by then, so the new queue
    // survives.
    CloseBeforeOpen();
    std::lock_guard hold(lock_);
    if (isFrameBufferingEnabled_) queue_ = std::make_unique<BufferedFrameQueue>();
    return MediaEngineBase::OpenSource(path);
}

void MediaEnginePlayer::Close() {
    StopFrameBuffering();
    std::lock_guard hold(lock_);
    MediaEngineBase::Close();
    previousTexture_.reset();
    currentTexture_.reset();
}

bool MediaEnginePlayer::CreateMediaEngine() {
    ComPtr<IMFAttributes> attributes;
    const DXGI_FORMAT format = hasTenBits_ ? DXGI_FORMAT_R10G10B10A2_UNORM : DXGI_FORMAT_B8G8R8A8_UNORM;
    // CreateEngineWith succeeds even when the engine lacks the extended interface, so that is
    // checked here.
    return SUCCEEDED(DescribeEngine(attributes)) && CreateEngineWith(attributes.Get(), format) &&
           extendedEngine_;
}

HRESULT MediaEnginePlayer::DescribeEngine(ComPtr<IMFAttributes>& attributes) {
    ComPtr<IMFDXGIDeviceManager> manager;
    ComPtr<IPropertyStore> configuration;
    RETURN_IF_FAILED(CreateDeviceManager(manager));
    RETURN_IF_FAILED(CreateResolverConfiguration(resolverOptions_->AsUnknown(), configuration));
    // Room for the two set below and the two that CreateEngineWith adds, the callback and the
    // output format.
    RETURN_IF_FAILED(MFCreateAttributes(&attributes, 4));
    RETURN_IF_FAILED(
        attributes->SetUnknown(MF_MEDIA_ENGINE_SOURCE_RESOLVER_CONFIG_STORE, configuration.Get()));
    return attributes->SetUnknown(MF_MEDIA_ENGINE_DXGI_MANAGER, manager.Get());
}

bool MediaEnginePlayer::CreateAudioDelayTransform(const wchar_t* path) {
    if (!MediaEngineBase::CreateAudioDelayTransform(path)) return false;
    // At 25 frames per second, six frames of 400,000 units make 240 ms. A file whose rate cannot
    // be read gets a delay of 0.
    if (IsDelayAutomatic() && isFrameBufferingEnabled_)
        SetAudioDelay(kAutomaticDelayFrames * ReadFrameDurationHns(path));
    return true;
}

}  // namespace Quen::Win8Hardware
