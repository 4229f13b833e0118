/*
 * Carries pictures from the platform's media player to the engine. The frame event, on a platform
 * thread, records the size and the stereo state and copies the picture into the slots.
 * UpdateTextures, on the render thread, fits the slots' textures to the recorded size, and
 * GetLatestFrame hands out their pointers. These share the slots and the recorded values under
 * frameLock_. A frame that finds no ready slot still records its size, from which UpdateTextures
 * can make a texture for later frames.
 */
#include "PeloraVideoWinRT-Desktop/PlayerInstance.h"

#include "renderer/RendererFactory.h"
#include "renderer/UnityGraphics.h"

namespace Pelora::WinRT {

using Packing = StereoscopicVideoPackingMode;

Packing PlayerInstance::GetPackingMode() const {
    // Session needs a media player, so a closed player is sorted out before it is called.
    const auto session = mediaPlayer_ ? Session() : nullptr;
    if (!session || Get(session, &IMediaPlaybackSession::get_PlaybackState) == MediaPlaybackState::None)
        return Packing::None;
    return Get(session, &IMediaPlaybackSession::get_StereoscopicVideoPackingMode);
}

bool PlayerInstance::IsStereoPacked() const {
    return GetPackingMode() != Packing::None;
}

StereoPacking PlayerInstance::GetStereoPacking() const {
    const Packing mode = GetPackingMode();
    // Both layouts give the same answer because the platform splits the picture, and each eye gets
    // a texture of its own.
    return mode == Packing::SideBySide || mode == Packing::TopBottom ? StereoPacking::TwoTextures
                                                                     : StereoPacking::NotReported;
}

void PlayerInstance::OnVideoFrameAvailable() {
    // These calls come before the lock, so the render thread does not wait for them, and one that
    // throws leaves the recorded frame as it was.
    const auto session = Session();
    const UINT32 width = Get(session, &IMediaPlaybackSession::get_NaturalVideoWidth);
    const UINT32 height = Get(session, &IMediaPlaybackSession::get_NaturalVideoHeight);
    const bool isStereo = IsStereoPacked();
    Call(mediaPlayer_, &IMediaPlayer3::put_StereoscopicVideoRenderMode,
         isStereo ? StereoscopicVideoRenderMode::Stereo : StereoscopicVideoRenderMode::Mono);

    // All under one lock, so that the engine never sees a new count with the old picture.
    std::lock_guard hold(frameLock_);
    ++framesAvailable_;
    naturalWidth_ = width;
    naturalHeight_ = height;
    hasTwoEyes_ = isStereo;
    CopyFrameToTextures();
}

void PlayerInstance::CopyFrameToTextures() {
    const auto renderer = GetPrivateRenderer();
    if (!renderer) return;
    for (FrameSlot& slot : slots_) slot.EnsureSurface(*renderer);

    const auto& [first, second] = slots_;
    if (!first.IsReady()) return;
    if (!hasTwoEyes_) {
        Call(mediaPlayer_, &IMediaPlayer5::CopyFrameToVideoSurface, first.Surface());
    } else if (second.IsReady()) {
        Call(mediaPlayer_, &IMediaPlayer5::CopyFrameToStereoscopicVideoSurfaces, first.Surface(),
             second.Surface());
    }
    // There is no keyed mutex: this alone hands the picture to the engine's device.
    renderer->Flush();
}

void PlayerInstance::UpdateTextures(Renderer& renderer) {
    std::lock_guard hold(frameLock_);
    // The media player changes only under this lock, so the answer holds until the function
    // returns.
    if (!mediaPlayer_) return;
    const bool isSizeKnown = naturalWidth_ > 0 && naturalHeight_ > 0;
    for (FrameSlot& slot : slots_) {
        // A texture that fits is kept. That includes the right eye's after a video turns mono,
        // when GetLatestFrame reports it as null.
        if (slot.HasSize(naturalWidth_, naturalHeight_)) continue;
        // At 1920 by 1080 in mono, the first slot gets a texture and an ill-fitting second one is
        // cleared; in stereo both get one.
        if (isSizeKnown && (&slot == &slots_.front() || hasTwoEyes_)) {
            slot.ReplaceTexture(renderer, naturalWidth_, naturalHeight_, textureFormat_);
        } else {
            slot.Clear();
        }
    }
}

std::optional<LatestFrame> PlayerInstance::GetLatestFrame() {
    const auto renderer = GetUnityRenderer();
    std::lock_guard hold(frameLock_);
    GpuTexture* const texture = slots_[0].Texture();
    void* const pointer = GetNativeTexturePointer(texture, renderer.get());
    if (!pointer) return std::nullopt;
    // The size is the texture's own, since the recorded one may already belong to a newer frame
    // that UpdateTextures has not caught up with.
    return LatestFrame{
        .texture = pointer,
        .secondTexture = hasTwoEyes_ ? GetNativeTexturePointer(slots_[1].Texture(), renderer.get()) : nullptr,
        .frameCount = framesAvailable_,
        .width = static_cast<int32_t>(texture->width),
        .height = static_cast<int32_t>(texture->height)};
}

}  // namespace Pelora::WinRT
