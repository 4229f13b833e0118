#pragma once

#include "tests/host/VideoPlugin.h"
#include "tests/movsource/MovSoundWriter.h"
#include "tests/standins/mediaengine/SourceResolver.h"

namespace Pelora::Testing {

// The media sources of PeloraVideo.dll, as the platform gets them for a ".mov" file once Init has run.
class PluginMovSource {
public:
    PluginMovSource() { MFStartup(MF_VERSION); }

    // Null when the plugin refuses the file.
    ComPtr<IMFMediaSource> Open(const TestBox& file) const {
        return ResolveWithLocalHandlers(ToWindowsPath(WriteTemporary("clip.mov", file.Write())), nullptr);
    }

private:
    EngineHost host_;
    VideoPlugin plugin_{host_};
};

}  // namespace Pelora::Testing
