#include "tests/soak/SoakRig.h"

#include "tests/soak/GpuWatch.h"
#include "tests/soak/GraphWatch.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/ProcessUsage.h"
#include "tests/support/Wait.h"

namespace Pelora::Testing {
namespace {

Usage MeasureUsage() {
    const int leakedHandles = GraphWatch::CountLeakedHandles();
    return {CountThreads(), CountHandles() - leakedHandles, GpuWatch::CountLiveObjects(),
            AllocationWatch::LiveBlockCount(), AllocationWatch::LiveBytes()};
}

// The watches must be in place before the plugin's first call. The reference is given up at once.
template <class Plugin>
void LoadWatched(std::optional<Plugin>& plugin, const wchar_t* fileName, EngineHost& host) {
    const HMODULE module = LoadLibraryW(fileName);
    AllocationWatch::Attach(module);
    GpuWatch::Attach(module);
    GraphWatch::Attach(module);
    plugin.emplace(host);
    FreeLibrary(module);
}

}  // namespace

bool Usage::IsWithin(const Usage& level) const {
    // A list that has once been longer keeps its room, so the bytes may stay a little higher. A leak
    // shows in the blocks.
    constexpr int64_t kListRoomBytes = 4096;
    // Wine starts a few workers of its own late and keeps them. One of ours would hold a heap block.
    constexpr int kLateWorkers = 3;
    return threads <= level.threads + kLateWorkers && handles <= level.handles + kLateWorkers &&
           gpuObjects <= level.gpuObjects && heapBlocks <= level.heapBlocks &&
           heapBytes <= level.heapBytes + kListRoomBytes;
}

std::ostream& operator<<(std::ostream& stream, const Usage& usage) {
    return stream << usage.threads << " threads, " << usage.handles << " handles, " << usage.gpuObjects
                  << " GPU objects, " << usage.heapBytes << " heap bytes in " << usage.heapBlocks
                  << " blocks";
}

SoakRig::SoakRig(const GraphicsApi& api) : host(api.createDevice()) {
    GpuWatch::Attach(host.Device());
    MeasureUsage();  // first, while nothing else changes the count of handles
    LoadPlugins();
}

void SoakRig::LoadPlugins() {
    LoadWatched(video, L"PeloraVideo.dll", host);
    LoadWatched(streaming, L"PeloraVideoWinRT.dll", host);
    renderLoop_ = std::jthread([this](const std::stop_token& stop) { IssueRenderEvents(stop); });
}

void SoakRig::ReloadPlugins() {
    renderLoop_ = {};
    streaming.reset();
    video.reset();
    LoadPlugins();
}

void SoakRig::IssueRenderEvents(const std::stop_token& stop) {
    for (; !stop.stop_requested(); ++renderedFrameCount_) {
        for (const RenderEvent event :
             {RenderEvent::Render, RenderEvent::ExtractFrames, RenderEvent::CollectGarbage}) {
            video->Issue(event);
            streaming->Issue(event);
        }
        Sleep(1);
    }
}

void SoakRig::AwaitRenderedFrame() {
    PumpMessages();
    const int64_t wanted = renderedFrameCount_ + 2;
    ASSERT_TRUE(WaitUntil([&] { return renderedFrameCount_ >= wanted; })) << "the render thread is stuck";
}

Usage SoakRig::MeasureRestingUsage() {
    constexpr int kQuietFrames = 20;
    Usage usage = MeasureUsage();
    for (int quietFrames = 0; quietFrames < kQuietFrames; ++quietFrames) {
        AwaitRenderedFrame();
        const Usage previous = std::exchange(usage, MeasureUsage());
        if (usage != previous) quietFrames = 0;
    }
    return usage;
}

testing::AssertionResult SoakRig::ComesBackTo(const Usage& level) {
    Usage usage = {};
    const bool isBack = WaitUntil([&] {
        AwaitRenderedFrame();
        return (usage = MeasureUsage()).IsWithin(level);
    });
    return testing::AssertionResult(isBack) << "before: " << level << "; after: " << usage;
}

bool IsInPlugin(const void* address) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module && (module == GetModuleHandleW(L"PeloraVideo.dll") ||
                      module == GetModuleHandleW(L"PeloraVideoWinRT.dll"));
}

}  // namespace Pelora::Testing
