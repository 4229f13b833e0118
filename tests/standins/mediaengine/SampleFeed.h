#pragma once

#include "tests/standins/mediaengine/MediaTypes.h"

#include <string>
#include <vector>

namespace Pelora::Testing {

// The answer to a request for a sample. With neither a sample nor the end, ask again later.
struct Pulled {
    ComPtr<IMFSample> sample;
    // The same object for as long as the format stays the same.
    ComPtr<IMFMediaType> type;
    bool isEnd = false;
};

struct StreamDescription {
    ComPtr<IMFMediaType> type;
    // Empty when the media has none.
    std::wstring name;
    std::wstring language;
};

struct MediaDescription {
    std::vector<StreamDescription> streams;
    int64_t durationHns = 0;
    bool isLive = false;
    bool canReverse = false;
    double fastestRate = 8;
};

// Where the pipeline's samples come from. One thread uses it; failures are thrown.
class SampleFeed {
public:
    virtual ~SampleFeed() = default;

    virtual MediaDescription Describe() const = 0;
    // Starts or seeks. At least one stream is selected.
    virtual void Start(int64_t positionHns, const std::vector<bool>& selection) = 0;
    virtual void SetRate(double /*rate*/) {}
    // Never waits.
    virtual Pulled Pull(size_t stream) = 0;
};

}  // namespace Pelora::Testing
