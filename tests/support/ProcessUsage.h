#pragma once

#include <cstdint>

namespace Pelora::Testing {

// What this Windows process holds right now.
int CountThreads();
// Without registry keys: the plugins open none, and Wine leaks some with every class activation.
int CountHandles();
int64_t MeasureResidentBytes();

}  // namespace Pelora::Testing
