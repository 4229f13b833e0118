#pragma once

#include "tests/standins/mediaengine/MediaTypes.h"

#include <vector>

namespace Pelora::Testing {

struct Effect {
    ComPtr<IMFTransform> transform;
    bool isOptional = false;
};

struct TransformChain {
    std::vector<ComPtr<IMFTransform>> transforms;
    ComPtr<IMFMediaType> outputType;
};

// Connects a stream to its output as the topology loader does. Each effect is offered the upstream
// type as it is; one that refuses has its own types walked, with the system's audio decoder and
// resampler put in front where they help. An optional effect that cannot be connected is left out.
TransformChain NegotiateChain(IMFMediaType* sourceType, const std::vector<Effect>& effects);

}  // namespace Pelora::Testing
