/*
 * Loads a playback DLL, looks up its exports by name and runs its render events on the host's
 * render thread.
 */
#include "tests/host/PlaybackPlugin.h"

#include <stdexcept>

namespace Pelora::Testing {

// A failed load leaves a null module and does not throw here. The first export to be bound reports
// it.
PlaybackPlugin::PlaybackPlugin(EngineHost& host, const wchar_t* fileName)
    : host_(host), module_(LoadLibraryW(fileName)) {}

PlaybackPlugin::~PlaybackPlugin() {
    FreeLibrary(module_);
}

void PlaybackPlugin::Issue(RenderEvent event) const {
    const RenderEventFunction function = GetRenderEventFunc();
    host_.RunOnRenderThread([&] { function(event); });
}

void* PlaybackPlugin::Bind(const char* name) {
    void* function = FindExport<void>(module_, name);
    if (!function)
        throw std::runtime_error(module_ ? std::string("no export ") + name : "cannot load the plugin");
    boundNames_.insert(name);
    return function;
}

}  // namespace Pelora::Testing
