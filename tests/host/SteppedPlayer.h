#pragma once

#include "tests/host/VideoPlugin.h"
#include "tests/standins/mediaengine/StandInMediaEngines.h"

namespace Pelora::Testing {

// The shipped DLL in the host, over stand-in media engines. A fixture may derive from it.
struct StandInRig {
    StandInRig() = default;
    explicit StandInRig(std::unique_ptr<EngineDevice> device) : host(std::move(device)) {}

    StandInMediaEngines engines;
    EngineHost host;
    VideoPlugin plugin{host};
};

// One player of the rig, whose time passes only when the test says so. It converts to its handle.
//     SteppedPlayer player(rig, GenerateNumberedClip());
//     rig.plugin.Play(player);
//     player.Step(3);
//     EXPECT_EQ(player.FrameNumber(), 3);
class SteppedPlayer {
public:
    // Both leave the player paused on its first frame, unless the media fails or its loading is
    // held. They throw when the open fails at once. The path is one of the Linux side.
    SteppedPlayer(StandInRig& rig, const std::string& path, const OpenOptions& options = {});
    SteppedPlayer(StandInRig& rig, Recording recording, const OpenOptions& options = {});
    ~SteppedPlayer() { Close(); }
    SteppedPlayer(const SteppedPlayer&) = delete;
    SteppedPlayer& operator=(const SteppedPlayer&) = delete;

    operator PlayerHandle() const { return handle_; }
    const EngineControl& Engine() const { return engine_; }
    void Close() { plugin_.CloseSource(std::exchange(handle_, nullptr)); }

    // Lets the media engine settle, then runs one frame of the host.
    void RunFrame() const;
    // While playing forwards: moves the clock to the start of the next video frame, that many times,
    // and runs a frame of the host each time. From the last frame it moves to the end.
    void Step(int frameCount = 1) const;
    // Lets time pass in hundredths of a second, and runs a frame of the host whenever a new picture
    // is due, and at the end.
    void Advance(double seconds) const;
    // Lets that much time pass and runs only the host's update, so that one render event may then serve
    // several players.
    void UpdateAfter(double seconds) const;
    // An exact seek and the frame of the host after it.
    void Seek(double seconds) const;

    Image Picture() const { return plugin_.ReadPicture(handle_); }
    // Of a numbered clip; -1 without a picture.
    int FrameNumber() const;

private:
    void FinishOpen(StandInRig& rig);

    const VideoPlugin& plugin_;
    PlayerHandle handle_ = nullptr;
    EngineControl engine_;
};

}  // namespace Pelora::Testing
