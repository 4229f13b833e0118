#pragma once

// Two faults of Wine's DirectShow, worked round from outside. Both calls need COM and last for the life
// of the process.

namespace Pelora::Testing {

// Once Wine's graph has played to its end it reports the stop position until it is stopped, whatever
// seeks follow. Graphs built after this call go by their clock alone.
void LetGraphPositionFollowSeeks();

// Wine's splitters now and then hang on a file that they cannot parse. After this call a graph connects
// only through the filters that were added to it.
void HideSystemFilters();

}  // namespace Pelora::Testing
