#include "tests/standins/mediaengine/StreamBranch.h"

#include "tests/standins/mediaengine/MediaSourceFeed.h"

namespace Pelora::Testing {

StreamBranch::StreamBranch(SampleFeed& feed, size_t stream, std::vector<Effect> effects)
    : feed_(feed), stream_(stream), effects_(std::move(effects)) {
    Negotiate(feed.Describe().streams[stream].type);
}

void StreamBranch::Negotiate(const ComPtr<IMFMediaType>& sourceType) {
    const TransformChain chain = NegotiateChain(sourceType.Get(), effects_);
    stages_ = std::vector<TransformStage>(chain.transforms.begin(), chain.transforms.end());
    sourceType_ = sourceType;
    outputType_ = chain.outputType;
}

void StreamBranch::Start() {
    isStreaming_ = true;
    for (TransformStage& stage : stages_) stage.Start();
}

void StreamBranch::Flush() {
    if (!isStreaming_) return;
    // The first sample of a new format is kept only across its own renegotiation.
    firstOfNewFormat_ = {};
    for (TransformStage& stage : stages_) stage.Flush();
}

void StreamBranch::End() {
    firstOfNewFormat_ = {};
    if (!std::exchange(isStreaming_, false)) return;
    for (TransformStage& stage : stages_) stage.End();
}

void StreamBranch::SetRate(double rate) {
    for (const TransformStage& stage : stages_) AnnounceRate(stage.Transform(), rate);
}

Pulled StreamBranch::Pull() {
    Pulled pulled = PullThrough(stages_.size());
    if (!pulled.isEnd || !firstOfNewFormat_.sample) return pulled;
    const Pulled first = firstOfNewFormat_;
    End();
    Negotiate(first.type);
    firstOfNewFormat_ = first;
    Start();
    return {};
}

Pulled StreamBranch::PullThrough(size_t stageCount) {
    if (stageCount == 0) return PullFromFeed();
    return stages_[stageCount - 1].Pull([&] { return PullThrough(stageCount - 1); });
}

Pulled StreamBranch::PullFromFeed() {
    Pulled pulled = firstOfNewFormat_.sample ? std::exchange(firstOfNewFormat_, {}) : feed_.Pull(stream_);
    if (!pulled.sample || pulled.type == sourceType_) return pulled;
    firstOfNewFormat_ = pulled;
    return {.isEnd = true};
}

}  // namespace Pelora::Testing
