#pragma once

#include "PeloraVideoDesktop/players/hardware/BufferedFrameQueue.h"
#include "PeloraVideoDesktop/players/hardware/MediaEnginePlayerOptions.h"
#include "PeloraVideoDesktop/players/mediaengine/MediaEngineBase.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace Quen::Win8Hardware {

// The media engine decodes on the plugin's private Direct3D 11 device and writes each frame into a
// texture that is shared with the engine's. For Hap and NotchLC it writes only a placeholder, whose
// time says which frame the decoder's sink must present.
class MediaEnginePlayer final : public Win8MediaFoundationEngine::MediaEngineBase {
public:
    // MediaEnginePlayer.cpp
    MediaEnginePlayer();
    ~MediaEnginePlayer() override;

    bool OpenSource(const wchar_t* path) override;
    void Close() override;
    const char* GetPlayerDescription() override { return "MF-MediaEngine-Hardware"; }
    void SetCustomMovParserEnabled(bool enabled) override {
        resolverOptions_->SetCustomMovParserEnabled(enabled);
    }
    void Set10BitTexturesEnabled(bool enabled) override { hasTenBits_ = enabled; }

    // FrameTransfer.cpp
    void Render(bool present) override;
    void* GetTexturePointer() override;
    int32_t GetTextureFormat() override;
    bool IsTextureSampleLinear() override;

    // FrameBuffering.cpp
    void SetFrameBufferingEnabled(bool enabled, bool pauseWhenPrimed) override;
    const TextureFrame* LockTextureFrame(FrameSelectMode mode, int64_t timeStampHns,
                                         const TextureFrame& previous, bool force) override;
    void UnlockTextureFrame(const TextureFrame& frame) override;
    void ReleaseTextureFrame(const TextureFrame& frame) override;
    bool GetBufferedFramesState(BufferedFramesState& state) override;
    void FlushFrameBuffering(bool returnLockedFrames) override;

private:
    bool CreateAudioDelayTransform(const wchar_t* path) override;
    bool CreateMediaEngine() override;
    HRESULT DescribeEngine(ComPtr<IMFAttributes>& attributes);

    // All of these run under the player lock.
    void UpdateFrame() override;
    void TransferOnPrivateDevice(Pelora::Renderer& renderer);
    void RenderOnPrivateDevice();
    void RenderOnUnityDevice(Pelora::Renderer& renderer);
    void ApplyPendingVideoSize();
    bool CreateCurrentTexture(Pelora::Renderer& renderer, bool isShared);
    void TransferToCurrentTexture(Pelora::Renderer& renderer, int64_t timeHns);
    bool TransferToTexture(Pelora::Renderer& renderer, Pelora::GpuTexture& texture, int64_t timeHns);
    Pelora::GpuTexture* GetOutputTexture() const;

    void PresentHapFrame(VideoTransforms::IVideoSinkFromMFT& sink, int64_t timeHns);

    void StartFrameBufferThread();
    // Lets go of the queue and ends the thread. No update can start one again until the next open.
    void StopFrameBuffering();
    void FrameBufferThreadProc();
    void PaceEngine(bool& isHeldBack);
    void BufferNextFrame(Pelora::Renderer& renderer);
    BufferedFrame* TakeFrame(FrameSelectMode mode, int64_t timeStampHns, bool force);

    const ComPtr<MediaEnginePlayerOptions> resolverOptions_;
    std::atomic<bool> hasTenBits_ = false;
    Pelora::TexturePtr currentTexture_;
    Pelora::TexturePtr previousTexture_;  // of the old size, until its picture has been carried over

    bool isFrameBufferingEnabled_ = false;
    bool pausesWhenPrimed_ = false;
    std::unique_ptr<BufferedFrameQueue> queue_;
    TextureFrame lockedFrame_ = {};  // the last one handed out
    std::optional<Pelora::Event> stopEvent_;
    Pelora::Thread frameBufferThread_;
};

}  // namespace Quen::Win8Hardware
