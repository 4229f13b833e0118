/*
 * Opens media or a ScriptedFile through the plugin and keeps the handle in player_, which the
 * other helpers pass on. Each open first closes the player before it. PlayScripted also keeps its
 * file in file_, so that a test can push more samples while the graph runs.
 */
#pragma once

#include "tests/directshow/ScriptedFile.h"
#include "tests/host/VideoPlugin.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <future>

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

    // Leaves the graph of file_ running, with the first sample queued twice: as the cued frame and at its
    // time.
    void PlayScripted(const MediaType& type, const Bytes& firstFrame, const OpenOptions& options = {}) {
        file_ = MakeCom<ScriptedFile>(std::vector{type});
        ASSERT_TRUE(OpenScripted(file_, options));
        // The push blocks while its frame is cued in the paused graph, so it needs a thread of its
        // own. GetState waits for that frame to arrive, and Play then lets the push finish.
        auto push = std::async(std::launch::async, [&] { return file_->Push({.data = firstFrame}); });
        OAFilterState state = State_Stopped;
        QueryAs<IMediaControl>(LastFileGraph())->GetState(INFINITE, &state);
        plugin_.Play(player_);
        ASSERT_EQ(push.get(), S_OK);
    }

    // Clears player_ as it closes, so that no handle is closed twice; the first Open of a test
    // passes null here.
    void Close() { plugin_.CloseSource(std::exchange(player_, nullptr)); }
    [[nodiscard]] bool RunUntil(const std::function<bool()>& condition) {
        return plugin_.RunUntil(player_, condition);
    }
    int FrameCount() const { return plugin_.GetTextureFrameCount(player_); }
    int64_t TimeStamp() const { return plugin_.GetTextureTimeStamp(player_); }
    Image Picture() const { return plugin_.ReadPicture(player_); }

    // Declared before plugin_, which is built on it and is destroyed first.
    EngineHost host_;
    VideoPlugin plugin_{host_};
    PlayerHandle player_ = nullptr;
    ComPtr<ScriptedFile> file_;
};

}  // namespace Pelora::Testing
