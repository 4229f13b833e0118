/*
 * Loads and destroys the plugin twice around an attempt to open the same clip through the locally
 * registered handlers. Without the init call nothing may resolve and the library must be gone;
 * with it, the source still opens afterwards.
 */
#include "tests/host/VideoPlugin.h"
#include "tests/movsource/MovWriter.h"
#include "tests/standins/mediaengine/SourceResolver.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

TEST(MovRegistration, InitRegistersAHandlerThatSurvivesTheUnloadOfTheLibrary) {
    const std::wstring path = ToWindowsPath(WriteTemporary("clip.mov", WriteMov(MakeCountingClip(3))));
    ASSERT_EQ(MFStartup(MF_VERSION), S_OK);
    EngineHost host;
    {
        const VideoPlugin unused(host, {.callsInit = false});
    }
    EXPECT_FALSE(ResolveWithLocalHandlers(path, nullptr));
    EXPECT_FALSE(GetModuleHandleW(L"PeloraVideo.dll"));

    {
        const VideoPlugin initialised(host);
    }
    const ComPtr<IMFMediaSource> source = ResolveWithLocalHandlers(path, nullptr);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Shutdown(), S_OK);
}

}  // namespace
}  // namespace Pelora::Testing
