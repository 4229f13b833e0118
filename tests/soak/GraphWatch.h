#pragma once

// Keeps the faults of Wine's filter graph from being counted as the plugin's.

#include "platform/Win32.h"

namespace Pelora::Testing::GraphWatch {

void Attach(HMODULE plugin);

// Each graph leaks an event. How many is measured, at the first call, on a graph that no plugin has touched.
int CountLeakedHandles();

}  // namespace Pelora::Testing::GraphWatch
