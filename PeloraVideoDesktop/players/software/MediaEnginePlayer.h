#pragma once

#include "PeloraVideoDesktop/players/mediaengine/MediaEngineBase.h"
#include "renderer/Renderer.h"

#include <wincodec.h>

namespace Quen::Win8Software {

// The media engine decodes in software. The game thread has it write each frame into a bitmap, and
// the render thread uploads that into a texture on the engine's device; the player lock keeps the
// two apart.
class MediaEnginePlayer final : public Win8MediaFoundationEngine::MediaEngineBase {
public:
    ~MediaEnginePlayer() override { Close(); }

    void Close() override;
    const char* GetPlayerDescription() override { return "MF-MediaEngine-Software"; }
    void Render(bool present) override;
    void* GetTexturePointer() override;
    int32_t GetTextureFormat() override;
    bool IsTextureSampleLinear() override { return true; }
    // The decoder transform leaves its pictures in textures for the hardware player, and hands the
    // engine only placeholders, which would be all this player shows. Without the transform the engine
    // refuses such a stream, as it does any that it has no decoder for, and says so in its error.
    void SetHapNotchLCEnabled(bool) override {}

private:
    bool CreateMediaEngine() override;
    void OnVideoSizeRead() override;
    void UpdateFrame() override;

    void CreateBitmap();
    void CreateTexture(Pelora::Renderer& renderer);
    void UploadBitmap(Pelora::Renderer& renderer);

    // Kept, because the render thread, which makes the bitmap after a size change, may have no COM.
    ComPtr<IWICImagingFactory> imagingFactory_;
    ComPtr<IWICBitmap> bitmap_;
    Pelora::TexturePtr texture_;
    int32_t transferredCount_ = 0;  // the texture frame count catches up with it at each upload
};

}  // namespace Quen::Win8Software
