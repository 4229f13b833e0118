#pragma once

#include "tests/standins/mediaengine/TransformStage.h"
#include "tests/standins/mediaengine/TypeNegotiation.h"

namespace Pelora::Testing {

// One stream's way from the feed through its effects. When the stream changes its format, the
// effects are drained and their types negotiated anew.
class StreamBranch {
public:
    StreamBranch(SampleFeed& feed, size_t stream, std::vector<Effect> effects);
    ~StreamBranch() { End(); }

    size_t Stream() const { return stream_; }
    IMFMediaType* OutputType() const { return outputType_.Get(); }

    // Starts streaming, or once flushed restarts it at a new position.
    void Start();
    // Drops everything under way, before the feed goes to a new position.
    void Flush();
    // Drops everything under way and ends streaming.
    void End();
    void SetRate(double rate);
    Pulled Pull();

private:
    void Negotiate(const ComPtr<IMFMediaType>& sourceType);
    Pulled PullThrough(size_t stageCount);
    Pulled PullFromFeed();

    SampleFeed& feed_;
    const size_t stream_;
    const std::vector<Effect> effects_;
    std::vector<TransformStage> stages_;
    ComPtr<IMFMediaType> sourceType_;
    ComPtr<IMFMediaType> outputType_;
    Pulled firstOfNewFormat_;
    bool isStreaming_ = false;
};

}  // namespace Pelora::Testing
