#pragma once

#include "platform/MediaFoundation.h"
#include "platform/TrackInfo.h"

#include <mfmediaengine.h>

#include <vector>

namespace Quen::Win8MediaFoundationEngine {

// A look at the engine's streams of one major type, which are numbered among themselves. A null
// engine has none.
class EngineStreams {
public:
    EngineStreams(IMFMediaEngineEx* engine, const GUID& majorType);

    int32_t CountStreams() const { return static_cast<int32_t>(engineIndices_.size()); }
    // The first that is selected; -1 when none is.
    int32_t GetSelectedStream() const;
    bool GetStreamInfo(int32_t position, Pelora::TrackInfo& info) const;
    // Deselects the others; -1 deselects all. False when nothing changed, and for a stream that does
    // not exist, which must not silence the ones that do.
    bool SelectStream(int32_t position);
    // Of the selected stream; 0 when it is not known.
    float QueryVideoFrameRate() const;

private:
    bool IsSelected(int32_t position) const;
    std::wstring ReadText(int32_t position, const GUID& attribute) const;

    IMFMediaEngineEx* const engine_;
    std::vector<DWORD> engineIndices_;
};

}  // namespace Quen::Win8MediaFoundationEngine
