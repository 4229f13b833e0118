#pragma once

#include "platform/Text.h"

#include <string>

namespace Pelora {

struct TrackInfo {
    // Hands it over through the arguments of the GetTrackInfo exports, skipping null ones.
    void CopyOut(int32_t* outId, bool* outActive, wchar_t* outName, int32_t nameCapacity,
                 wchar_t* outLanguage, int32_t languageCapacity) const {
        if (outId) *outId = id;
        if (outActive) *outActive = isActive;
        CopyTruncated(name, outName, nameCapacity);
        CopyTruncated(language, outLanguage, languageCapacity);
    }

    int32_t id = 0;
    bool isActive = false;
    std::wstring name;
    std::wstring language;
};

}  // namespace Pelora
