#pragma once

#include "tests/support/Files.h"

namespace Pelora::Testing {

// Runs a command in the Linux shell, also from under Wine, and waits for its exit status.
int RunShell(const std::string& command);

// The command's standard output. Throws when the command fails.
Bytes CaptureShell(const std::string& command);

// One shell word, whatever the text holds.
std::string Quote(const std::string& text);

}  // namespace Pelora::Testing
