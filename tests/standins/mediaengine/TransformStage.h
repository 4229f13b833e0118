#pragma once

#include "tests/standins/mediaengine/SampleFeed.h"

#include <deque>
#include <functional>

namespace Pelora::Testing {

// Streams through one transform whose types are set, by the rules of its kind: a synchronous one is
// emptied after every input, an asynchronous one is called only in answer to its events.
class TransformStage {
public:
    using Upstream = std::function<Pulled()>;

    explicit TransformStage(ComPtr<IMFTransform> transform);

    void Begin();
    // Flushes and ends streaming; Begin starts it again.
    void End();

    // The end comes once the upstream has ended and the transform is drained.
    Pulled Pull(const Upstream& upstream);

    IMFTransform* Transform() const { return transform_.Get(); }

private:
    enum class Phase { Streaming, Draining, Drained };

    void RunSynchronously(const Upstream& upstream);
    void RunAsynchronously(const Upstream& upstream);
    // False when the upstream had no sample.
    bool Feed(const Upstream& upstream);
    // False when the transform needs more input.
    bool TakeOutput();
    ComPtr<IMFSample> AllocateOutput() const;

    ComPtr<IMFTransform> transform_;
    ComPtr<IMFMediaEventGenerator> events_;  // null for a synchronous transform
    ComPtr<IMFMediaType> outputType_;
    std::deque<Pulled> outputs_;
    Phase phase_ = Phase::Streaming;
    int inputsWanted_ = 0;
    int outputsOffered_ = 0;
};

// True for an asynchronous transform, which takes no call before this one.
bool UnlockIfAsynchronous(IMFTransform* transform);

}  // namespace Pelora::Testing
