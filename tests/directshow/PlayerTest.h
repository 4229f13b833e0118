#pragma once

#include "tests/directshow/ScriptedFile.h"
#include "tests/host/VideoPlugin.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {

inline constexpr wchar_t kDemultiplexer[] = L"Ormund-MPEG4";

inline std::string GenerateWave() {
    return GenerateMedia("tone.wav", "-f lavfi -i sine=r=48000:d=0.5 -ac 2");
}

// The shipped DLL with one DirectShow player at a time.
class PlayerTest : public ::testing::Test {
protected:
    bool Open(const std::string& path, OpenOptions options = {}) {
        Close();
        options.kind = PlayerKind::DirectShow;
        player_ = plugin_.Open(path, options);
        return player_ != nullptr;
    }

    bool OpenScripted(const ComPtr<ScriptedFile>& file, const OpenOptions& options = {}) {
        file->ReplaceNextFile();
        return Open("/scripted", options);
    }

    void Close() { plugin_.CloseSource(std::exchange(player_, nullptr)); }
    [[nodiscard]] bool RunUntil(const std::function<bool()>& condition) {
        return plugin_.RunUntil(player_, condition);
    }
    int FrameCount() const { return plugin_.GetTextureFrameCount(player_); }
    int64_t TimeStamp() const { return plugin_.GetTextureTimeStamp(player_); }
    Image Picture() const { return plugin_.ReadPicture(player_); }

    EngineHost host_;
    VideoPlugin plugin_{host_};
    PlayerHandle player_ = nullptr;
};

}  // namespace Pelora::Testing
