#pragma once

#include "tests/standins/mediaengine/Pipeline.h"

namespace Pelora::Testing {

// The COM object over a state; it owns the pipeline's thread, which Shutdown ends.
ComPtr<IMFMediaEngineEx> MakeMediaEngine(std::shared_ptr<EngineState> state, FeedOpener openFeed);

// Engines that somebody still holds a reference to.
int CountMediaEngines();

}  // namespace Pelora::Testing
