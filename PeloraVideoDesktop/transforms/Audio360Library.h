#pragma once

namespace Quen {

// Looks in the system's search path, then beside the plugin. False before Windows 10. The library
// is never unloaded.
bool LoadAudio360Library() noexcept;

}  // namespace Quen
