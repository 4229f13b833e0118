#pragma once

// Finds the system's filters, and asks a source what it has to offer.

#include "platform/directshow/DirectShow.h"

#include <string_view>

namespace Quen::DirectShow {

// These three are null when there is no such filter.
ComPtr<IBaseFilter> CreateFilter(const CLSID& classId);
ComPtr<IBaseFilter> FindFilterByFriendlyName(std::wstring_view name);
// A part of the name is enough.
ComPtr<IBaseFilter> FindAudioRendererByName(std::wstring_view name);

struct SourceOutputKinds {
    bool hasVideo = false;
    bool hasStream = false;  // bytes that still need a parser
};

SourceOutputKinds GetSourceOutputKinds(IBaseFilter* source);
// GUID_NULL when the source offers no byte stream.
GUID GetStreamSubtype(IBaseFilter* source);
// Looks at the filter and at everything connected downstream of it.
bool HasOutputOfType(IBaseFilter* filter, const GUID& majorType);

}  // namespace Quen::DirectShow
