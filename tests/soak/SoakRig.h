#pragma once

#include "tests/host/VideoPlugin.h"
#include "tests/standins/mediaengine/StandInMediaEngines.h"
#include "tests/winrt/WinRTPlugin.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {

struct GraphicsApi {
    const char* name;
    std::unique_ptr<EngineDevice> (*createDevice)();
};

inline const GraphicsApi kGraphicsApis[] = {{"Direct3D11", CreateEngineDevice11},
                                            {"Direct3D12", CreateEngineDevice12}};

// What the process holds. The heap is that of the plugins' own code.
struct Usage {
    bool operator==(const Usage&) const = default;
    bool IsWithin(const Usage& level) const;

    int threads;
    int handles;
    int gpuObjects;
    int64_t heapBlocks;
    int64_t heapBytes;
};

std::ostream& operator<<(std::ostream& stream, const Usage& usage);

// Both playback plugins in one engine, whose render thread never stops issuing events and whose
// media clocks run.
class SoakRig {
public:
    explicit SoakRig(const GraphicsApi& api);

    // With every player closed: once it has stopped changing.
    Usage MeasureRestingUsage();
    testing::AssertionResult ComesBackTo(const Usage& level);

    // Unloads both libraries and loads them again. The render thread pauses, as the engine's would.
    void ReloadPlugins();
    // Returns when a whole frame of render events has run.
    void AwaitRenderedFrame();

    StandInMediaEngines engines{{.clockRuns = true, .recordsAudio = false}};
    EngineHost host;
    std::optional<VideoPlugin> video;
    std::optional<WinRTPlugin> streaming;

private:
    void LoadPlugins();
    void IssueRenderEvents(const std::stop_token& stop);

    std::atomic<int64_t> renderedFrameCount_ = 0;
    std::jthread renderLoop_;
};

bool IsInPlugin(const void* address);

}  // namespace Pelora::Testing
