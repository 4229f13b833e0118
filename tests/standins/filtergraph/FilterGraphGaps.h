#pragma once

// Two faults of Wine's DirectShow, worked round from outside. Both need COM.

namespace Pelora::Testing {

// Once Wine's graph has played to its end it reports the stop position until it is stopped, whatever
// seeks follow. Graphs built after this call go by their clock alone.
void LetGraphPositionFollowSeeks();

// Wine's splitters now and then hang on a file that they cannot parse. While this exists a graph connects
// only through the filters that were added to it.
class HiddenSystemFilters {
public:
    HiddenSystemFilters();
    ~HiddenSystemFilters();

private:
    void** searchSlot_;
    void* realSearch_;
};

}  // namespace Pelora::Testing
