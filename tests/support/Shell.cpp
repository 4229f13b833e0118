/*
 * Runs commands through /bin/sh, by way of an ntdll export on Windows builds. That yields just a
 * status, so output is captured through a temporary file, which is removed before a failure is
 * thrown.
 */
#include "tests/support/Shell.h"

#ifdef _WIN32
#include "platform/Win32.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Pelora::Testing {

int RunShell(const std::string& command) {
#ifdef _WIN32
    // CreateProcess starts a Linux program too, but gives no handle to wait on.
    using Spawn = LONG(const char* const* arguments, int wait);
    const char* const arguments[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    return FindExport<Spawn>(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")(arguments, 1);
#else
    return std::system(command.c_str());
#endif
}

Bytes CaptureShell(const std::string& command) {
    const std::string outputPath = TemporaryPath("output");
    // The parentheses make the redirections cover a whole chain of commands, not just its last
    // one.
    const int status = RunShell("(" + command + ") </dev/null >" + outputPath);
    Bytes output = ReadBytes(outputPath);
    std::remove(outputPath.c_str());
    if (status != 0) throw std::runtime_error("failed: " + command);
    return output;
}

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // A single quote ends the word, adds an escaped quote and starts the word again.
    for (const char character : text) quoted += character == '\'' ? "'\\''" : std::string(1, character);
    return quoted + "'";
}

}  // namespace Pelora::Testing
