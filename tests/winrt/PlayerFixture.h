#pragma once

#include "tests/support/TestMedia.h"
#include "tests/support/Wait.h"
#include "tests/winrt/WinRTPlugin.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {

// One player of the shipped DLL, on a game thread without a COM apartment.
class PlayerFixture : public testing::Test {
protected:
    explicit PlayerFixture(std::unique_ptr<EngineDevice> device = CreateEngineDevice11())
        : host(std::move(device)) {}

    ~PlayerFixture() override {
        plugin.DestroyPlayer(player);
        EXPECT_TRUE(WaitUntil([&] { return plugin.runtime.countLiveObjects() == 0; }))
            << "platform objects leaked";
    }

    static std::wstring FileUri(const std::string& path) { return L"file:///" + ToWindowsPath(path); }

    bool Open(const std::wstring& url, const wchar_t* headers = nullptr) {
        return plugin.OpenMedia(player, url.c_str(), headers, 0, false, false);
    }

    // An opened player is paused. A failure ends the wait too.
    [[nodiscard]] bool WaitUntilOpen() {
        const auto isOpen = [&] { return plugin.GetPlaybackState(player) == PlaybackStateCode::kPaused; };
        return WaitUntil(
                   [&] { return isOpen() || plugin.GetLastErrorCode(player) != PlayerErrorCode::None; }) &&
               isOpen();
    }

    [[nodiscard]] bool OpenClip(const NumberedClip& clip = {}) {
        return Open(FileUri(GenerateNumberedClip(clip))) && WaitUntilOpen();
    }

    PlayerErrorCode WaitForError() {
        PlayerErrorCode error{};
        EXPECT_TRUE(
            WaitUntil([&] { return (error = plugin.GetLastErrorCode(player)) != PlayerErrorCode::None; }));
        return error;
    }

    void SeekAndWait(double seconds) {
        plugin.Seek(player, &seconds);
        EXPECT_TRUE(
            WaitUntil([&] { return !(plugin.GetPlaybackState(player) & PlaybackStateCode::kSeeking); }));
    }

    // Two seeks, because a frame is copied only into textures made after an earlier one.
    WinRTPlugin::Frame ShowFrame(int number) {
        for (int round = 0; round < 2; ++round) {
            SeekAndWait((number + 0.5) / NumberedClip().frameRate);
            plugin.RunFrame(player);
        }
        return plugin.LatestFrame(player).value();
    }

    Image ReadPicture(void* texture) { return host.ReadTexture(texture).ToImage(); }

    // Stops the platform's thread there until the condition holds.
    void HoldAt(RuntimeStep heldStep, const std::function<bool()>& release) {
        wasHeld = false;
        script.Set(&RuntimeScript::onStep, [=, this](RuntimeStep step) {
            if (step != heldStep) return;
            wasHeld = true;
            EXPECT_TRUE(WaitUntil(release));
        });
    }

    EngineHost host;
    WinRTPlugin plugin{host};
    Synchronized<RuntimeScript>& script = plugin.runtime.script;
    Synchronized<RuntimeRecord>& record = plugin.runtime.record;
    PlayerHandle player = plugin.CreatePlayer();
    std::atomic<bool> wasHeld = false;
};

}  // namespace Pelora::Testing
