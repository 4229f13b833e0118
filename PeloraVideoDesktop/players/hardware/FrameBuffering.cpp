#include "PeloraVideoDesktop/players/hardware/MediaEnginePlayer.h"
#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

namespace Quen::Win8Hardware {
namespace {

using namespace Pelora;

constexpr DWORD kPollPeriodMs = 4;
constexpr int64_t kSameTimeToleranceHns = 1000;

}  // namespace

void MediaEnginePlayer::SetFrameBufferingEnabled(bool enabled, bool pauseWhenPrimed) {
    std::lock_guard hold(lock_);
    isFrameBufferingEnabled_ = enabled;
    pausesWhenPrimed_ = pauseWhenPrimed;
}

void MediaEnginePlayer::StartFrameBufferThread() {
    if (!stopEvent_.emplace(Event::Reset::Manual)) return;
    frameBufferThread_ = Pelora::Thread([this] { FrameBufferThreadProc(); });
}

// An update starts the thread only while there is a queue, and the render thread's updates serve
// extractions at any time, so the queue goes first and under the same lock. The thread's passes take
// that lock, so the join must wait without it.
void MediaEnginePlayer::StopFrameBuffering() {
    std::unique_lock hold(lock_);
    FlushFrameBuffering(true);
    queue_.reset();
    Pelora::Thread thread = std::move(frameBufferThread_);
    hold.unlock();
    if (!thread.joinable()) return;
    stopEvent_->Set();
    thread.join();
}

void MediaEnginePlayer::FrameBufferThreadProc() {
    bool isHeldBack = false;
    while (!stopEvent_->Wait(kPollPeriodMs)) {
        const auto renderer = GetPrivateRenderer();
        if (!renderer) continue;
        std::lock_guard hold(lock_);
        if (!queue_ || !engine_) continue;  // the player is closing
        PaceEngine(isHeldBack);
        BufferNextFrame(*renderer);
        if (pausesWhenPrimed_ && IsPlaying() && !queue_->IsPriming()) {
            Pause();
            pausesWhenPrimed_ = false;
        }
    }
}

// Pauses and resumes the engine behind the back of the player, which stays playing. The user's own
// Pause and Play may come in between.
void MediaEnginePlayer::PaceEngine(bool& isHeldBack) {
    if (isHeldBack && queue_->HasRoomAgain()) {
        isHeldBack = false;
        if (IsPlaying()) engine_->Play();
    } else if (IsPlaying() && !queue_->IsPriming() && queue_->IsNearlyFull() && !engine_->IsPaused()) {
        isHeldBack = true;
        engine_->Pause();
    }
}

// Only free textures are written, which the engine's device is not reading: the flush is all the
// hand-over that they need.
void MediaEnginePlayer::BufferNextFrame(Renderer& renderer) {
    const auto size = size_.load();
    if (size.IsEmpty()) return;
    queue_->AllocateTextures([&] {
        return renderer.AllocateTexture(
            size.width, size.height, hasTenBits_ ? TextureFormat::Rgb10A2 : TextureFormat::Bgrx8,
            {.renderTarget = true, .shared = true, .mips = hasMips_, .noKeyedMutex = true});
    });

    BufferedFrame* frame = queue_->FindFreeFrame();
    const std::optional<int64_t> timeHns = frame ? PollNewFrame() : std::nullopt;
    if (!timeHns || !TransferToTexture(renderer, *frame->texture, *timeHns)) return;
    renderer.Flush();
    queue_->MakeReady(*frame, *timeHns, ++textureFrameCount_);
}

BufferedFrame* MediaEnginePlayer::TakeFrame(FrameSelectMode mode, int64_t timeStampHns, bool force) {
    using enum FrameSelectMode;
    const auto takeNearest = [&](int64_t toleranceHns) {
        return timeStampHns >= 0 ? queue_->TakeNearest(timeStampHns, toleranceHns, force) : nullptr;
    };
    switch (mode) {
    case Default:
    case Newest: return queue_->TakeNewest(lockedFrame_.frameCounter, force);
    case OldestOncePerArrival:
        if (queue_->GetReadyCounter() == lockedFrame_.readyCounter) return nullptr;
        [[fallthrough]];
    case Oldest: return queue_->TakeNextAfter(lockedFrame_.frameCounter, force);
    case AtTime:
    case AtElapsedTime:
    case AtExternalTime: return takeNearest(kSameTimeToleranceHns);
    case NearestTime: return takeNearest(INT64_MAX);
    }
    return nullptr;
}

const TextureFrame* MediaEnginePlayer::LockTextureFrame(FrameSelectMode mode, int64_t timeStampHns,
                                                        const TextureFrame& previous, bool force) {
    std::lock_guard hold(lock_);
    if (!queue_) return nullptr;
    BufferedFrame* frame = TakeFrame(mode, timeStampHns, force);
    if (!frame) {
        // A queue full of frames that nobody wants would hold the engine back for ever.
        if (queue_->IsNearlyFull()) queue_->FreeOldestReadyFrame();
        return nullptr;
    }
    if (previous.handle != 0) {
        // A record kept after its unlock can name the very entry that has just been taken.
        if (previous.handle != frame->Handle()) queue_->Unlock(previous.handle);
        queue_->FreeReadyFramesBefore(frame->frameCounter);
    }
    lockedFrame_ = {.texture = GetNativeTexturePointer(frame->texture.get(), GetUnityRenderer().get()),
                    .timeStampHns = frame->timeStampHns,
                    .frameCounter = frame->frameCounter,
                    .readyCounter = queue_->GetReadyCounter(),
                    .flags = IsTextureSampleLinear() ? TextureFrame::kSampleLinear : 0,
                    .handle = frame->Handle()};
    frame->handedTexture = lockedFrame_.texture;
    return &lockedFrame_;
}

void MediaEnginePlayer::UnlockTextureFrame(const TextureFrame& frame) {
    std::lock_guard hold(lock_);
    if (queue_) queue_->Unlock(frame.handle);
}

// The reference is one that the engine took on what it was handed, which only its record names. After
// the engine's device was made anew, that is a view of the old device, kept alive by this reference
// alone; the texture's view on the new device was never the engine's.
void MediaEnginePlayer::ReleaseTextureFrame(const TextureFrame& frame) {
    std::lock_guard hold(lock_);
    const BufferedFrame* entry = queue_ ? queue_->FindByHandle(frame.handle) : nullptr;
    if (entry && frame.texture && frame.texture == entry->handedTexture)
        static_cast<IUnknown*>(frame.texture)->Release();
}

bool MediaEnginePlayer::GetBufferedFramesState(BufferedFramesState& state) {
    if (queue_) state = queue_->GetState();
    return queue_ != nullptr;
}

void MediaEnginePlayer::FlushFrameBuffering(bool returnLockedFrames) {
    std::lock_guard hold(lock_);
    if (returnLockedFrames) lockedFrame_ = {};
    if (queue_) queue_->Flush(returnLockedFrames);
}

}  // namespace Quen::Win8Hardware
