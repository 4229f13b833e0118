#pragma once

#include "tests/standins/mediaengine/EventLedger.h"
#include "tests/standins/mediaengine/SampleFeed.h"

#include <deque>
#include <functional>

namespace Pelora::Testing {

// Streams through one transform whose types are set, by the rules of its kind: a synchronous one is
// emptied after every input, an asynchronous one is called only in answer to its events. Where the
// platform leaves the host a choice, the stages take turns at the less convenient one: some send none
// of the optional messages (the begin and end of streaming, the end of stream, the start of a
// synchronous stream), and after every other flush the events from before it are still answered.
class TransformStage {
public:
    using Upstream = std::function<Pulled()>;

    explicit TransformStage(ComPtr<IMFTransform> transform);

    // Starts streaming the first time; after that, a seek or a loop restarts it with a flush and a start
    // of stream alone, as a host may, and between the two the upstream goes to its new position.
    void Start();
    // Drops everything under way; an asynchronous transform is then to wait for the next start.
    void Flush();
    // Flushes and ends streaming, before the types change or the stage goes.
    void End();

    // The end comes once the upstream has ended and the transform is drained.
    Pulled Pull(const Upstream& upstream);

    IMFTransform* Transform() const { return transform_.Get(); }

private:
    enum class Phase { Streaming, Draining, Drained };

    void Notify(MFT_MESSAGE_TYPE message, bool isOptional);
    void RecordEvents();
    void RunSynchronously(const Upstream& upstream);
    void RunAsynchronously(const Upstream& upstream);
    // False when the upstream had no sample.
    bool Feed(const Upstream& upstream);
    // False when the transform needs more input.
    bool TakeOutput();
    ComPtr<IMFSample> AllocateOutput() const;

    ComPtr<IMFTransform> transform_;
    ComPtr<IMFMediaEventGenerator> events_;  // null for a synchronous transform
    const bool sendsOptionalMessages_;
    unsigned flushCount_ = 0;
    ComPtr<IMFMediaType> outputType_;
    std::deque<Pulled> outputs_;
    Phase phase_ = Phase::Streaming;
    bool isStreaming_ = false;
    EventLedger ledger_;
    // A sample that a transform refused; it goes with the next answer.
    Pulled refusedInput_;
};

// True for an asynchronous transform, which takes no call before this one.
bool UnlockIfAsynchronous(IMFTransform* transform);

}  // namespace Pelora::Testing
