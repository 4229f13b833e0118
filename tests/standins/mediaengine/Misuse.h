#pragma once

#include <cstdio>
#include <cstdlib>

namespace Pelora::Testing {

// Breaking the platform's contract ends the program, and so fails the test, on whichever thread it
// happens and whatever the caller would have made of an error result.
inline void RequireProperUse(bool isProper, const char* misuse) {
    if (isProper) return;
    std::fprintf(stderr, "The stand-in media engine was misused: %s\n", misuse);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace Pelora::Testing
