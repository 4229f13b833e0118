#include "PeloraVideoDesktop/players/hardware/MediaEnginePlayer.h"
#include "renderer/FrameTexture.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

namespace Quen::Win8Hardware {
namespace {

using namespace Pelora;
using Win8MediaFoundationEngine::VideoSize;

constexpr VideoSize kPlaceholderSize = {4, 4};

// The engine's device holds a shared texture's keyed mutex all the time, except while the private
// device works on the texture. Its protection is held meanwhile, so that it draws nothing in between.
// The player holds it, not a thread: the render thread's extraction may take it and the game thread's
// next update give it back.
class BorrowFromUnity {
public:
    BorrowFromUnity(GpuTexture& texture, LockHolder player)
        : renderer_(GetUnityRenderer()), protection_(renderer_.get()), texture_(texture), player_(player) {
        if (renderer_) renderer_->UnlockTexture(&texture_, 0, player_);
    }

    ~BorrowFromUnity() {
        if (renderer_ && renderer_->EnsureTexture(texture_)) renderer_->LockTexture(&texture_, 0, player_);
    }

private:
    const std::shared_ptr<Renderer> renderer_;
    const RendererLock protection_;
    GpuTexture& texture_;
    const LockHolder player_;
};

}  // namespace

void MediaEnginePlayer::UpdateFrame() {
    const auto renderer = GetPrivateRenderer();
    if (!renderer) return;
    if (!queue_) {
        TransferOnPrivateDevice(*renderer);
    } else if (isFrameBufferingEnabled_ && !frameBufferThread_.joinable()) {
        StartFrameBufferThread();
    }
}

void MediaEnginePlayer::Render(bool present) {
    std::unique_lock hold(lock_);
    if (!HasVideo()) return;
    if (GetPrivateRenderer()) {
        RenderOnPrivateDevice();
    } else if (const auto renderer = GetUnityRenderer()) {
        RenderOnUnityDevice(*renderer);
    }
    const auto sink = hapSink_;
    const int64_t timeHns = presentationTimeHns_;
    hold.unlock();  // the upload is too long for the game thread to wait for
    if (sink && present) PresentHapFrame(*sink, timeHns);
}

// The game thread's half of the work on the private device.
void MediaEnginePlayer::TransferOnPrivateDevice(Renderer& renderer) {
    if (!currentTexture_) {
        if (!CreateCurrentTexture(renderer, true)) return;
        const BorrowFromUnity current(*currentTexture_, this);
        if (previousTexture_ && !hapSink_) {
            const BorrowFromUnity previous(*previousTexture_, this);
            CarryPictureOver(renderer, *currentTexture_, *previousTexture_);
        }
    }
    const std::optional<int64_t> timeHns = PollNewFrame();
    if (!timeHns) return;
    const BorrowFromUnity borrow(*currentTexture_, this);
    const RendererLock writing(&renderer, currentTexture_.get());
    // A keyed mutex that cannot be had, abandoned by a lost device, leaves the texture alone.
    if (renderer.UsesKeyedMutexes() && !writing) return;
    TransferToCurrentTexture(renderer, *timeHns);
    if (!renderer.UsesKeyedMutexes()) renderer.Flush();  // releasing the mutex would have done it
}

// The render thread's half.
void MediaEnginePlayer::RenderOnPrivateDevice() {
    const auto unityRenderer = GetUnityRenderer();
    if (queue_) {
        if (unityRenderer) queue_->CreateUnityInstances(*unityRenderer);
        return;
    }
    ApplyPendingVideoSize();
    if (currentTexture_) previousTexture_.reset();
}

// Without a private device, the media engine decodes on the engine's and all happens here.
void MediaEnginePlayer::RenderOnUnityDevice(Renderer& renderer) {
    ApplyPendingVideoSize();
    if (!currentTexture_ && !CreateCurrentTexture(renderer, false)) return;
    if (previousTexture_ && !hapSink_) {
        CarryPictureOver(renderer, *currentTexture_, *previousTexture_);
        SkipCurrentFrame();
    }
    previousTexture_.reset();
    if (const std::optional<int64_t> timeHns = PollNewFrame()) TransferToCurrentTexture(renderer, *timeHns);
}

void MediaEnginePlayer::ApplyPendingVideoSize() {
    if (!AdoptPendingSize() || !currentTexture_) return;
    if (presentationTimeHns_ != kNoTime) previousTexture_ = std::move(currentTexture_);
    currentTexture_.reset();
}

bool MediaEnginePlayer::CreateCurrentTexture(Renderer& renderer, bool isShared) {
    if (size_.load().IsEmpty()) return false;
    const VideoSize size = hapSink_ ? kPlaceholderSize : size_.load();
    currentTexture_ = renderer.AllocateTexture(
        size.width, size.height, hasTenBits_ ? TextureFormat::Rgb10A2 : TextureFormat::Bgra8,
        {.renderTarget = true, .shared = isShared, .mips = hasMips_ && !hapSink_});
    return currentTexture_ != nullptr;
}

// A placeholder does not count as a frame: the sink's picture does, once it is presented.
void MediaEnginePlayer::TransferToCurrentTexture(Renderer& renderer, int64_t timeHns) {
    if (TransferToTexture(renderer, *currentTexture_, timeHns) && !hapSink_) ++textureFrameCount_;
}

bool MediaEnginePlayer::TransferToTexture(Renderer& renderer, GpuTexture& texture, int64_t timeHns) {
    IUnknown* target = GetNativeResource(texture, &renderer);
    const VideoSize size = {static_cast<int32_t>(texture.width), static_cast<int32_t>(texture.height)};
    if (!target || !TransferFrame(target, size, timeHns)) return false;
    renderer.RegenerateMips(texture);
    return true;
}

void MediaEnginePlayer::PresentHapFrame(VideoTransforms::IVideoSinkFromMFT& sink, int64_t timeHns) {
    const auto renderer = GetUnityRenderer();
    if (!renderer) return;
    sink.AttachRenderer(*renderer, hasMips_);
    if (sink.LastPresentedTime() == timeHns || !sink.PresentFrameAtTime(timeHns)) return;
    if (GpuTexture* texture = sink.OutputTexture()) renderer->RegenerateMips(*texture);
    ++textureFrameCount_;
    isStalled_ = false;
}

GpuTexture* MediaEnginePlayer::GetOutputTexture() const {
    return hapSink_ ? hapSink_->OutputTexture() : currentTexture_.get();
}

void* MediaEnginePlayer::GetTexturePointer() {
    std::lock_guard hold(lock_);
    return GetNativeTexturePointer(GetOutputTexture(), GetUnityRenderer().get());
}

int32_t MediaEnginePlayer::GetTextureFormat() {
    std::lock_guard hold(lock_);
    return GetFormatCode(GetOutputTexture());
}

bool MediaEnginePlayer::IsTextureSampleLinear() {
    std::lock_guard hold(lock_);
    return hapSink_ && hapSink_->IsTextureSampleLinear();
}

}  // namespace Quen::Win8Hardware
