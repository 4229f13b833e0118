#pragma once

#include "tests/standins/winrt/Support.h"

namespace Pelora::Testing::Runtime {

// The player raises every event on a thread of its own, and Close waits for the one in progress.
ComPtr<IActivationFactory> CreateMediaPlayerFactory();

}  // namespace Pelora::Testing::Runtime
