/*
 * Hooks IGraphBuilder::AddSourceFilter, so that a graph which opens a file can be handed a
 * scripted filter and a test can reach that graph afterwards. ReplaceNextFile installs the hook
 * and leaves its filter for one later call; calls after that go through to the real method. Stream
 * selection answers straight from the tracks the test has filled in.
 */
#include "tests/directshow/ScriptedFile.h"

#include "tests/support/Hooks.h"

#include <shlwapi.h>

namespace Pelora::Testing {
namespace {

IGraphBuilder* lastGraph = nullptr;
IBaseFilter* replacement = nullptr;
HRESULT (*realAddSourceFilter)(IGraphBuilder*, LPCWSTR, LPCWSTR, IBaseFilter**) = nullptr;

HRESULT AddSourceFilter(IGraphBuilder* graph, LPCWSTR path, LPCWSTR name, IBaseFilter** filter) {
    lastGraph = graph;
    // The reference that ReplaceNextFile took passes with the pointer to the caller's out
    // parameter, so nothing is released here.
    if (!replacement) return realAddSourceFilter(graph, path, name, filter);
    *filter = std::exchange(replacement, nullptr);
    return graph->AddFilter(*filter, name);
}

}  // namespace

void WatchGraphs() {
    const auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    HookMethod(graph.Get(), &IGraphBuilder::AddSourceFilter, AddSourceFilter, realAddSourceFilter);
}

IGraphBuilder* LastFileGraph() {
    return lastGraph;
}

void ScriptedFile::ReplaceNextFile() {
    WatchGraphs();
    AddRef();
    replacement = this;
}

HRESULT ScriptedFile::Count(DWORD* count) {
    *count = static_cast<DWORD>(tracks.size());
    return S_OK;
}

HRESULT ScriptedFile::Info(LONG index, AM_MEDIA_TYPE** type, DWORD* flags, LCID* locale, DWORD*, WCHAR** name,
                           IUnknown**, IUnknown**) {
    const Track& track = tracks.at(index);
    *type = new (CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE))) AM_MEDIA_TYPE{track.majorType};
    *flags = track.isEnabled ? AMSTREAMSELECTINFO_ENABLED : 0;
    *locale = track.locale;
    return SHStrDupW(track.name.c_str(), name);
}

HRESULT ScriptedFile::Enable(LONG index, DWORD flags) {
    // Another value, 0 included, turns this track off; the other tracks keep their state.
    tracks.at(index).isEnabled = flags == AMSTREAMSELECTENABLE_ENABLE;
    return S_OK;
}

}  // namespace Pelora::Testing
