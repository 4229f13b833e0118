#pragma once

#include "tests/standins/mediaengine/EngineState.h"

namespace Pelora::Testing {

// Opens a URL with the resolver's configuration, which may be null. Throws when it cannot.
using FeedOpener = std::function<std::unique_ptr<SampleFeed>(const std::wstring&, IPropertyStore*)>;

// The engine's thread: loads, streams against the clock and raises the events, until the state says
// that it is shut down. It never calls Direct3D.
void RunPipeline(EngineState& state, const FeedOpener& openFeed);

}  // namespace Pelora::Testing
