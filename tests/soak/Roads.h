#pragma once

#include "tests/soak/SoakRig.h"

namespace Pelora::Testing {

// A player of either plugin, as a script would drive it. Its destructor closes it.
class AnyPlayer {
public:
    virtual ~AnyPlayer() = default;

    virtual void Open(const std::string& path) = 0;
    // In a loop, so that frames keep coming however slow the render thread is.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Seek(double seconds) = 0;
    // What a script does each frame. The texture that it would show, or null.
    virtual void* Update() = 0;
    // A null handle or an error code, now or earlier.
    virtual bool HasFailed() = 0;
    // The plugin has closed it.
    virtual void Forget() = 0;
};

// Every road that a frame can take to the engine.
struct Road {
    const char* name;
    std::string (*makeClip)();
    std::unique_ptr<AnyPlayer> (*create)(SoakRig& rig);
};

std::span<const Road> ListRoads();

// Opened and told to play.
std::unique_ptr<AnyPlayer> StartPlaying(SoakRig& rig, const Road& road, const std::string& path);

// Runs frames until the player shows something; false when it fails first or never does.
[[nodiscard]] bool AwaitPicture(SoakRig& rig, AnyPlayer& player);

// A new player of that road gets a picture into the engine's texture.
testing::AssertionResult Works(SoakRig& rig, const Road& road);

}  // namespace Pelora::Testing
