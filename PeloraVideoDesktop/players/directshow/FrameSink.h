#pragma once

#include "PeloraVideoDesktop/players/directshow/DynamicInputPin.h"
#include "PeloraVideoDesktop/players/directshow/FrameSinkPool.h"
#include "PeloraVideoDesktop/players/directshow/VideoHeader.h"
#include "platform/directshow/BaseRenderer.h"

namespace Quen::DirectShow {

// The graph's video renderer. It draws nothing: it keeps each frame, when its time has come, in a pool
// from which the render thread takes it.
class FrameSink final : public Pelora::BaseRenderer {
public:
    struct Options {
        // Allows the formats that need a conversion shader or newer block textures.
        bool hasExtendedFormats = false;
        bool hasAlphaHint = false;
    };

    explicit FrameSink(const Options& options) : BaseRenderer(GUID_NULL), options_(options), pin_(*this) {}

    // Any thread. Null before the first media type.
    std::shared_ptr<FrameSinkPool> Pool() const;
    float PixelAspectRatio() const { return pixelAspectRatio_; }

    // Sample times count from the last seek, so its target is added to them. Frames of the new position
    // can arrive before the seek returns: the target counts from the seek's flush on.
    void BeginSeek(int64_t targetHns);
    void EndSeek(bool hasSucceeded);

    // The render path passes over frames that it was too late for.
    using BaseRenderer::GetStatisticsGeneration;
    using BaseRenderer::NoteDrawnFramesDropped;

private:
    Pelora::RendererInputPin& InputPin() override { return pin_; }
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
    HRESULT SetMediaType(const AM_MEDIA_TYPE& type) override;
    // The frame cued during a pause comes again at its time, and counts as drawn only then.
    void OnReceiveFirstSample(IMediaSample* sample) override { StoreSample(sample, 0); }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        return StoreSample(sample, GetDrawnGeneration());
    }
    HRESULT StoreSample(IMediaSample* sample, uint32_t drawnGeneration);
    void OnFlushed() override;

    void NotePixelAspectRatio(const VideoHeader& header);
    std::optional<FrameSinkFormat> FindFormat(const GUID& subtype, const BITMAPINFOHEADER& bitmap) const;
    std::optional<FrameLayout> FindLayout(const GUID& subtype, const VideoHeader& header) const;
    int64_t ReadMediaTime(IMediaSample* sample) const;

    const Options options_;
    DynamicInputPin pin_;
    std::atomic<float> pixelAspectRatio_ = 1.0f;
    std::atomic<bool> wasYuy2Offered_ = false;
    uint64_t lastSequence_ = 0;  // streaming thread only

    mutable std::mutex lock_;  // guards everything below
    std::shared_ptr<FrameSinkPool> pool_;
    int64_t timeOffsetHns_ = 0;
    std::optional<int64_t> seekTargetHns_;
};

}  // namespace Quen::DirectShow
