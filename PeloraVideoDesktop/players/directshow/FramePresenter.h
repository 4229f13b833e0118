#pragma once

#include "PeloraVideoDesktop/players/PlayerError.h"
#include "PeloraVideoDesktop/players/directshow/FrameSink.h"
#include "PeloraVideoDesktop/players/directshow/FrameTextures.h"

namespace Quen::DirectShow {

// The player's render path, and all of the player that the render thread touches: takes the frame sink's
// newest frame into a texture. Its lock comes before the sink's and the renderer's.
class FramePresenter {
public:
    struct Picture {
        FrameLayout layout;
        float frameRate = 0.0f;
        float pixelAspectRatio = 1.0f;
        int32_t framesShown = 0;
        int64_t timeHns = Pelora::kNoTime;  // of the frame that is shown
    };

    // Reports to the player's error what keeps a picture from being shown.
    explicit FramePresenter(PlayerError& error) : error_(error) {}

    // False when the sink has no picture format.
    bool Attach(FrameSink& sink, const PictureOptions& options);
    // Forgets everything but the pixel aspect ratio.
    void Detach();

    // After Play nothing is shown until two new frames have come, or the end of the stream.
    void SetWaitingAfterPlay(bool isWaiting) { isWaitingAfterPlay_ = isWaiting; }
    // Once the stream has ended, when the render path has shown the last frame or cannot show any.
    bool HasShownLastFrame() const;
    // True once after each change of the picture format.
    bool TakeFormatChange() { return hasFormatChanged_.exchange(false); }

    Picture GetPicture() const;
    void* GetTexturePointer() const;
    int32_t GetTextureFormat() const;

    // Render thread. Shows at most one new frame and never waits for one.
    void Render();

private:
    void ReadPictureFormat(const FrameSinkPool& pool);
    void CreateTextures(Pelora::Renderer& renderer, const FrameSinkPool& pool);
    void ShowNextFrame(Pelora::Renderer& renderer, FrameSinkPool& pool);
    Pelora::GpuTexture* GetDisplayTexture() const {
        return textures_ ? textures_->GetDisplayTexture() : nullptr;
    }

    PlayerError& error_;
    std::atomic<bool> isWaitingAfterPlay_ = false;
    std::atomic<bool> hasFormatChanged_ = false;

    mutable Pelora::CriticalSection lock_;  // guards everything below
    ComPtr<FrameSink> sink_;
    PictureOptions options_;
    Picture picture_;
    std::unique_ptr<FrameTextures> textures_;  // for the picture's layout
    bool canShowFrames_ = true;                // false after a render event without a renderer or textures
    bool isTooLarge_ = false;                  // for the device: no texture is made for the layout
    uint64_t lastSequence_ = 0;
};

}  // namespace Quen::DirectShow
