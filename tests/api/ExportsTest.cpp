/*
 * Tests the plugin library through its exports, the way a host engine uses it: which names and
 * libraries the module lists, how calls answer null players and null records, and when players can
 * be made. Apart from the import test, each builds an EngineHost and then a VideoPlugin over it;
 * those that look at the state before Init pass callsInit = false.
 */
#include "tests/host/VideoPlugin.h"
#include "tests/support/ModuleImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Pelora::Testing {
namespace {

TEST(Library, ExportsExactlyItsInterface) {
    EngineHost host(nullptr);
    const VideoPlugin plugin(host, {.callsInit = false});
    // Equality works in both directions: an export that the test host does not bind fails here
    // just like a missing one.
    EXPECT_EQ(ListExports(plugin.Module()), plugin.BoundNames());
    EXPECT_STREQ(plugin.GetPluginVersion(), "3.0.0f1");
    EXPECT_EQ(plugin.GetRenderEventFunc(), plugin.UnityRenderEvent);
}

TEST(Library, LoadsWhereMediaFoundationOrDirect3DIsMissing) {
    const std::set<std::string> alwaysPresent = {"kernel32.dll", "msvcrt.dll",  "ole32.dll",  "oleaut32.dll",
                                                 "propsys.dll",  "shlwapi.dll", "user32.dll", "advapi32.dll"};
    const std::set<std::string> delayed = {"mfplat.dll", "mf.dll",    "mfreadwrite.dll",
                                           "d3d11.dll",  "d3d12.dll", "dxgi.dll"};
    // A delayed library is looked up at the first call into it, so the module loads without it.
    // Turning one of them into an ordinary import fails the loop below.
    const std::vector<ModuleImport> imports = ListImports(LoadLibraryW(L"PeloraVideo.dll"));
    ASSERT_FALSE(imports.empty());
    for (ModuleImport import : imports) {
        // Import tables spell names in any case, while the sets are in lower case. The loop works
        // on a copy for this reason.
        std::ranges::transform(import.library, import.library.begin(), tolower);
        EXPECT_TRUE((import.isDelayed ? delayed : alwaysPresent).contains(import.library)) << import.library;
    }
    // Looks at the whole process, so it needs one in which nothing has loaded these libraries
    // before.
    EXPECT_FALSE(GetModuleHandleW(L"mfplat.dll") || GetModuleHandleW(L"d3d11.dll"));
}

TEST(Exports, NullPlayerGivesTheDefaultsAndLeavesRecordsAlone) {
    EngineHost host;
    const VideoPlugin plugin(host);
    // The defaults are not all zero: format and channel count give -1, and the two ratios 1.
    EXPECT_EQ(plugin.GetTextureFormat(nullptr), -1);
    EXPECT_EQ(plugin.GetAudioChannelCount(nullptr), -1);
    EXPECT_EQ(plugin.GetPlaybackRate(nullptr), 1.0f);
    EXPECT_EQ(plugin.GetTexturePixelAspectRatio(nullptr), 1.0f);
    EXPECT_TRUE(plugin.IsTextureTopDown(nullptr) && plugin.IsTextureSampleLinear(nullptr));
    EXPECT_STREQ(plugin.GetPlayerDescription(nullptr), "Unknown");
    EXPECT_EQ(plugin.GetStereoPacking(nullptr), StereoPacking::None);
    EXPECT_EQ(plugin.GetTextureTimeStamp(nullptr), 0);
    EXPECT_EQ(plugin.EndOpenSource(nullptr, L"clip.mp4"), nullptr);
    plugin.RunFrame(nullptr);
    plugin.WaitForExtract(nullptr);

    // The sevens are marks: a call that cleared or filled the record would change them.
    PlayerState state = {.flags = 7};
    AssetInfo asset = {.width = 7};
    plugin.GetPlayerState(nullptr, &state);
    plugin.GetAssetInfo(nullptr, &asset);
    EXPECT_EQ(state.flags, 7u);
    EXPECT_EQ(asset.width, 7);
}

TEST(Exports, NullRecordsOfARealPlayerAreNotWrittenThrough) {
    EngineHost host;
    const VideoPlugin plugin(host);
    for (const PlayerKind kind : {PlayerKind::Hardware, PlayerKind::Software, PlayerKind::DirectShow}) {
        const PlayerHandle player = plugin.Create({.kind = kind});
        // Stops here on null, since a null player would only repeat the test above.
        ASSERT_NE(player, nullptr);
        plugin.GetPlayerState(player, nullptr);
        plugin.GetAssetInfo(player, nullptr);
        plugin.UnlockTextureFrame(player, nullptr);
        plugin.ReleaseTextureFrame(player, nullptr);
        EXPECT_FALSE(plugin.LockTextureFrame(player, FrameSelectMode::Oldest, 0, nullptr, true));
        EXPECT_FALSE(plugin.GetBufferedFramesState(player, nullptr));
        EXPECT_FALSE(plugin.GetDecoderPerformance(player, nullptr, nullptr, nullptr));
        EXPECT_EQ(plugin.GrabAudio(player, nullptr, 64, 2), 0);
        EXPECT_EQ(plugin.EndOpenSource(player, nullptr), nullptr);
    }
}

TEST(LifeCycle, PlayersCanBeMadeOnlyBetweenInitAndDeinit) {
    EngineHost host;
    const VideoPlugin plugin(host, {.callsInit = false});
    EXPECT_EQ(plugin.Create({}), nullptr);
    // The same arguments succeed after Init, which shows that Init makes the difference.
    EXPECT_EQ(plugin.StartOpenSourceFromBuffer(nullptr, VideoApi::DirectShow, 16), nullptr);

    ASSERT_TRUE(plugin.Init(false) && plugin.Init(false));
    // Refused even after Init, as this interface does not open from a buffer.
    EXPECT_EQ(plugin.StartOpenSourceFromBuffer(nullptr, VideoApi::MediaEngine, 16), nullptr);
    const PlayerHandle player = plugin.StartOpenSourceFromBuffer(nullptr, VideoApi::DirectShow, 16);
    EXPECT_STREQ(plugin.GetPlayerDescription(player), "DirectShow");

    plugin.Deinit();             // once is enough, however often Init was called
    plugin.CloseSource(player);  // no longer listed, so ignored
    EXPECT_EQ(plugin.Create({}), nullptr);
}

TEST(LifeCycle, DeviceShutdownUnloadsOnce) {
    for (const bool hasDirect3D : {true, false}) {
        EngineHost host(hasDirect3D ? CreateEngineDevice11() : nullptr);
        const VideoPlugin plugin(host);
        EXPECT_EQ(host.CountDeviceCallbacks(), 1u);
        host.SendDeviceEvent(UnityDeviceEvent::Shutdown);
        EXPECT_EQ(host.CountDeviceCallbacks(), 0u);
        // Render events may still arrive after the shutdown and must do no harm, with or without a
        // Direct3D device.
        for (const int event : {0, 1, 2, 3, 4}) plugin.Issue(static_cast<RenderEvent>(event));
    }
}

}  // namespace
}  // namespace Pelora::Testing
