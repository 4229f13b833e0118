#include "platform/Win32.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argumentCount, char** arguments) {
    testing::InitGoogleTest(&argumentCount, arguments);
    const int result = RUN_ALL_TESTS();
    // An ordinary exit also runs the destructors of Wine's Linux libraries. On a busy machine they
    // outlast the Wine server's patience, and it kills the process, which would fail a passed test.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), result);
    return result;
}
