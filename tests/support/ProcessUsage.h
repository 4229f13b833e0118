#pragma once

#include <cstdint>

namespace Pelora::Testing {

// What this Windows process holds right now.
int CountThreads();
int CountHandles();
int64_t MeasureResidentBytes();

}  // namespace Pelora::Testing
