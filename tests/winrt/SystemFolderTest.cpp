/*
 * Builds a game folder with both plugins, a probe program and impostor libraries, runs the probe
 * there and expects it to report that no impostor was loaded. The probe's exit code carries the
 * result.
 */
#include "platform/Win32.h"
#include "tests/support/Files.h"
#include "tests/support/Shell.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

// The usual search for a library looks in the folder of the game's program first.
TEST(SystemLibraries, AreNeverTakenFromTheGamesFolder) {
    const std::string game = TemporaryPath("game");
    // One impostor file is copied under two names, so either library would be noticed if it were
    // taken from this folder.
    CaptureShell("mkdir " + Quote(game) + " && cd " + Quote(BuildPath("bin")) +
                 " && cp system_folder_probe.exe PeloraVideo.dll PeloraVideoWinRT.dll " + Quote(game) +
                 " && for name in MFPlat Windows.Media.Playback.MediaPlayer; do cp impostor.dll " +
                 Quote(game) + "/$name.dll; done");

    // The quotes keep a path with spaces in one piece. CreateProcessW may write to its command
    // line, hence the modifiable string.
    std::wstring command = L"\"" + ToWindowsPath(game + "/system_folder_probe.exe") + L"\"";
    STARTUPINFOW startup{.cb = sizeof(startup)};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    const UniqueHandle probe(process.hProcess);
    CloseHandle(process.hThread);
    DWORD impostorCount = 0;
    ASSERT_EQ(WaitForSingleObject(probe.get(), INFINITE), WAIT_OBJECT_0);
    GetExitCodeProcess(probe.get(), &impostorCount);
    // A probe that lacks a plugin or an export returns -1, which reads as 4294967295 here and
    // fails as well.
    EXPECT_EQ(impostorCount, 0) << "the probe names them above";
    RunShell("rm -r " + Quote(game));
}

}  // namespace
}  // namespace Pelora::Testing
