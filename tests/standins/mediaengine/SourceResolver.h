#pragma once

// Wine's source resolver crashes on locally registered byte-stream handlers, so this one takes the
// registrations and asks those handlers itself.

#include "platform/MediaFoundation.h"

#include <string>

namespace Pelora::Testing {

// Call it once the module is loaded and before it registers anything. As on the platform, a
// registration lasts as long as the process.
void InterceptByteStreamHandlers(HMODULE module);

// Asks the handlers registered for the URL's extension, newest first, handing them the
// configuration, which may be null. Null when none of them takes the file.
ComPtr<IMFMediaSource> ResolveWithLocalHandlers(const std::wstring& url, IPropertyStore* configuration);
// Throws the resolver's failure.
ComPtr<IMFMediaSource> ResolveWithSystemHandlers(const std::wstring& url);

}  // namespace Pelora::Testing
