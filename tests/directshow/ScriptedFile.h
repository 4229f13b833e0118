#pragma once

#include "tests/directshow/ScriptedSource.h"

namespace Pelora::Testing {

// A scripted source that a player's graph gets in place of a file, for the formats and tracks that no
// real source here offers.
class ScriptedFile final : public WithInterfaces<ScriptedSource, IAMStreamSelect> {
public:
    struct Track {
        GUID majorType;
        std::wstring name;
        LCID locale = 0;
        bool isEnabled = false;
    };

    using WithInterfaces::WithInterfaces;

    // The next graph of this process that adds a source for a file gets this filter.
    void ReplaceNextFile();

    STDMETHODIMP Count(DWORD* count) override;
    STDMETHODIMP Info(LONG index, AM_MEDIA_TYPE** type, DWORD* flags, LCID* locale, DWORD* group,
                      WCHAR** name, IUnknown** object, IUnknown** unknown) override;
    STDMETHODIMP Enable(LONG index, DWORD flags) override;

    std::vector<Track> tracks;
};

// From this call on, LastFileGraph is the graph that last added a source for a file. Borrowed.
void WatchGraphs();
IGraphBuilder* LastFileGraph();

}  // namespace Pelora::Testing
