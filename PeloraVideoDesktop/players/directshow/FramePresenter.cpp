#include "PeloraVideoDesktop/players/directshow/FramePresenter.h"

#include "renderer/FrameTexture.h"
#include "renderer/UnityGraphics.h"

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

// Kept back once after Play, so that the first moments of playback are even.
constexpr size_t kFramesInReserveAfterPlay = 1;

}  // namespace

bool FramePresenter::Attach(FrameSink& sink, const PictureOptions& options) {
    const std::shared_ptr<FrameSinkPool> pool = sink.Pool();
    if (!pool) return false;
    std::lock_guard hold(lock_);
    sink_ = &sink;
    options_ = options;
    ReadPictureFormat(*pool);
    return true;
}

void FramePresenter::Detach() {
    std::lock_guard hold(lock_);
    sink_.Reset();
    textures_.reset();
    isTooLarge_ = false;
    picture_ = {.pixelAspectRatio = picture_.pixelAspectRatio};
    lastSequence_ = 0;
    canShowFrames_ = true;
    isWaitingAfterPlay_ = false;
    hasFormatChanged_ = false;
}

void FramePresenter::ReadPictureFormat(const FrameSinkPool& pool) {
    picture_.layout = pool.Layout();
    picture_.frameRate = pool.FrameRate();
    picture_.pixelAspectRatio = sink_->PixelAspectRatio();
    isTooLarge_ = false;
}

bool FramePresenter::HasShownLastFrame() const {
    std::lock_guard hold(lock_);
    if (!sink_) return true;
    const std::shared_ptr<FrameSinkPool> pool = sink_->Pool();
    return sink_->HasStreamEnded() && (!pool || !canShowFrames_ || !pool->HasFramesAfter(lastSequence_));
}

FramePresenter::Picture FramePresenter::GetPicture() const {
    std::lock_guard hold(lock_);
    return picture_;
}

void* FramePresenter::GetTexturePointer() const {
    const std::shared_ptr<Renderer> renderer = GetUnityRenderer();
    std::lock_guard hold(lock_);
    return GetNativeTexturePointer(GetDisplayTexture(), renderer.get());
}

int32_t FramePresenter::GetTextureFormat() const {
    std::lock_guard hold(lock_);
    return GetFormatCode(GetDisplayTexture());
}

void FramePresenter::Render() {
    const std::shared_ptr<Renderer> renderer = GetUnityRenderer();
    std::lock_guard hold(lock_);
    canShowFrames_ = renderer != nullptr;
    if (!renderer || !sink_) return;
    // One pool for the whole event, whatever the streaming thread replaces meanwhile.
    const std::shared_ptr<FrameSinkPool> pool = sink_->Pool();
    if (pool->Layout() != picture_.layout) {
        textures_.reset();
        ReadPictureFormat(*pool);
        hasFormatChanged_ = true;
    }
    if (!textures_ && !isTooLarge_) CreateTextures(*renderer, *pool);
    canShowFrames_ = textures_ != nullptr;
    if (textures_) ShowNextFrame(*renderer, *pool);
}

// A picture that the device cannot hold is said once, and not tried again until the layout changes.
void FramePresenter::CreateTextures(Renderer& renderer, const FrameSinkPool& pool) {
    isTooLarge_ = !renderer.CanHoldTexture(picture_.layout.width, picture_.layout.height);
    if (isTooLarge_) return error_.Report(PlayerErrorCode::DecodeFailed, kPictureTooLarge);
    textures_ = FrameTextures::Create(renderer, pool, options_);
}

// The newest frame, so that fewer render events than frames keep the picture in time with the sound.
void FramePresenter::ShowNextFrame(Renderer& renderer, FrameSinkPool& pool) {
    const bool isWaiting = isWaitingAfterPlay_;
    // At the end no newer frame can come, so the last ones are shown.
    const bool keepsReserve = isWaiting && !sink_->HasStreamEnded();
    const uint32_t generation = sink_->GetStatisticsGeneration();
    int droppedCount = 0;
    const auto frame = pool.TakeNewest(lastSequence_, keepsReserve ? kFramesInReserveAfterPlay : 0,
                                       generation, droppedCount);
    if (droppedCount > 0) sink_->NoteDrawnFramesDropped(droppedCount, generation);
    if (!frame) return;
    if (isWaiting) isWaitingAfterPlay_ = false;
    textures_->Upload(renderer, frame->Data());
    lastSequence_ = frame->sequence;
    picture_.timeHns = frame->timeHns;
    ++picture_.framesShown;
}

}  // namespace Quen::DirectShow
