/*
 * Brings the engine's video frames into a texture by way of a bitmap in system memory. UpdateFrame
 * has the engine write a new frame into the bitmap and raises transferredCount_; Render uploads
 * the bitmap whenever textureFrameCount_ lags behind that number. Render also handles a change of
 * video size, replacing both bitmap and texture and carrying the old picture over.
 */
#include "PeloraVideoDesktop/players/software/MediaEnginePlayer.h"

#include "renderer/FrameTexture.h"
#include "renderer/UnityGraphics.h"

namespace Quen::Win8Software {

using namespace Pelora;

bool MediaEnginePlayer::CreateMediaEngine() {
    ComPtr<IMFAttributes> attributes;
    return SUCCEEDED(MFCreateAttributes(&attributes, 2)) &&
           CreateEngineWith(attributes.Get(), DXGI_FORMAT_B8G8R8X8_UNORM);
}

void MediaEnginePlayer::Close() {
    std::lock_guard hold(lock_);
    MediaEngineBase::Close();
    texture_.reset();
    bitmap_.Reset();
    transferredCount_ = 0;
}

void MediaEnginePlayer::OnVideoSizeRead() {
    // Makes just the first bitmap. With one already there, a new size waits for Render, which must
    // upload the old bitmap before replacing it.
    if (!bitmap_) CreateBitmap();
}

void MediaEnginePlayer::CreateBitmap() {
    // Dropped first, so after any failure below there is no bitmap, and UpdateFrame and
    // CreateTexture do nothing.
    bitmap_.Reset();
    if (!imagingFactory_) {
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_PPV_ARGS(imagingFactory_.GetAddressOf()));
    }
    if (imagingFactory_) {
        imagingFactory_->CreateBitmap(GetWidth(), GetHeight(), GUID_WICPixelFormat32bppBGRA,
                                      WICBitmapCacheOnLoad, &bitmap_);
    }
}

void MediaEnginePlayer::UpdateFrame() {
    if (!bitmap_) return;
    const std::optional<int64_t> timeHns = PollNewFrame();
    // The count rises only for a frame that was really written, so a failed transfer causes no
    // upload.
    if (timeHns && TransferFrame(bitmap_.Get(), size_, *timeHns)) ++transferredCount_;
    ApplyPendingSeek();
}

void MediaEnginePlayer::Render(bool) {
    const auto renderer = GetUnityRenderer();
    std::lock_guard hold(lock_);
    if (!renderer || !engine_) return;
    // Before a size change, which discards the bitmap: its frame is the one to carry over.
    if (!texture_) CreateTexture(*renderer);
    UploadBitmap(*renderer);
    if (!AdoptPendingSize()) return;

    // The old texture is held until its picture has been copied, so the new one need not show
    // blank before the first frame of the new size.
    const TexturePtr previous = std::move(texture_);
    CreateBitmap();
    CreateTexture(*renderer);
    if (previous && texture_) CarryPictureOver(*renderer, *texture_, *previous);
    textureFrameCount_ = transferredCount_;  // the new bitmap is blank
}

void MediaEnginePlayer::CreateTexture(Renderer& renderer) {
    if (!bitmap_) return;
    // A CPU-writable texture has only one level; a chain can be generated only in a render target.
    const bool hasMips = hasMips_;
    texture_ = renderer.AllocateTexture(
        GetWidth(), GetHeight(), TextureFormat::Bgra8,
        {.cpuWritable = !hasMips, .renderTarget = hasMips, .mips = hasMips, .srgb = true});
}

void MediaEnginePlayer::UploadBitmap(Renderer& renderer) {
    // The bitmap holds just the latest frame: if the count goes from 4 to 6 between two renders,
    // one upload shows frame 6 and the texture's count becomes 6.
    if (!texture_ || textureFrameCount_ >= transferredCount_) return;
    const WICRect whole = {0, 0, GetWidth(), GetHeight()};
    ComPtr<IWICBitmapLock> pixels;
    UINT byteCount = 0;
    UINT stride = 0;
    BYTE* bytes = nullptr;
    // The bitmap stays locked until pixels goes out of scope at the end of the method. The stride
    // is asked for because rows may be padded beyond four bytes per pixel.
    if (FAILED(bitmap_->Lock(&whole, WICBitmapLockRead, &pixels)) ||
        FAILED(pixels->GetDataPointer(&byteCount, &bytes)) || FAILED(pixels->GetStride(&stride)) ||
        !renderer.UpdateTextureData(*texture_, bytes, TextureFormat::Bgra8, whole.Width, whole.Height,
                                    static_cast<int32_t>(stride))) {
        // The texture's count is left behind, so the next Render tries this frame again.
        return;
    }
    renderer.RegenerateMips(*texture_);
    textureFrameCount_ = transferredCount_;
}

void* MediaEnginePlayer::GetTexturePointer() {
    std::lock_guard hold(lock_);
    return GetNativeTexturePointer(texture_.get(), GetUnityRenderer().get());
}

int32_t MediaEnginePlayer::GetTextureFormat() {
    std::lock_guard hold(lock_);
    return GetFormatCode(texture_.get());
}

}  // namespace Quen::Win8Software
