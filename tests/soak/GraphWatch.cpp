/*
 * Hooks a plugin's import of CoCreateInstance, so that the filter graphs it makes are counted and
 * get a hooked AddFilter. That in turn hooks EnumPins on filters that the plugin implements, and a
 * Reprieve is held during each such call. The number of graphs times the handles measured for one
 * gives the share that SoakRig takes off its count of handles.
 */
#include "tests/soak/GraphWatch.h"

#include "platform/directshow/DirectShow.h"
#include "tests/soak/SoakRig.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/Hooks.h"
#include "tests/support/ProcessUsage.h"

namespace Pelora::Testing::GraphWatch {
namespace {

std::atomic<int> graphCount = 0;
HRESULT (*realEnumPins)(IBaseFilter*, IEnumPins**) = nullptr;
HRESULT (*realAddFilter)(IFilterGraph*, IBaseFilter*, LPCWSTR) = nullptr;

// The graph uses the enumerator without looking at the result.
HRESULT EnumPinsWithoutFailure(IBaseFilter* filter, IEnumPins** pins) {
    const AllocationWatch::Reprieve reprieve;
    return realEnumPins(filter, pins);
}

HRESULT AddAndHookFilter(IFilterGraph* graph, IBaseFilter* filter, LPCWSTR name) {
    // A COM object begins with the pointer to its method table, and the table lies in the module
    // that implements it. Filters from elsewhere, and a null one, are passed on unhooked.
    const void* methodTable = filter ? *reinterpret_cast<void**>(filter) : nullptr;
    if (IsInPlugin(methodTable))
        HookMethod(filter, &IBaseFilter::EnumPins, EnumPinsWithoutFailure, realEnumPins);
    return realAddFilter(graph, filter, name);
}

HRESULT CreateAndWatch(REFCLSID classId, IUnknown* outer, DWORD context, REFIID id, void** out) {
    const HRESULT result = CoCreateInstance(classId, outer, context, id, out);
    if (SUCCEEDED(result) && classId == CLSID_FilterGraph) {
        ++graphCount;
        const auto graph = QueryAs<IFilterGraph>(static_cast<IUnknown*>(*out));
        HookMethod(graph.Get(), &IFilterGraph::AddFilter, AddAndHookFilter, realAddFilter);
    }
    return result;
}

int MeasureHandlesLeakedByGraph() {
    int counts[2];
    for (int& count : counts) {
        // The graph is released at once, so what remains is leaked. The first round may also load
        // libraries, and only the second is charged: counts of 100 and 102 give 2.
        CreateInstance<IUnknown>(CLSID_FilterGraph);
        count = CountHandles();
    }
    return counts[1] - counts[0];
}

}  // namespace

void Attach(HMODULE plugin) {
    HookImport(plugin, "CoCreateInstance", CreateAndWatch);
}

int CountLeakedHandles() {
    static const int perGraph = MeasureHandlesLeakedByGraph();
    return graphCount * perGraph;
}

}  // namespace Pelora::Testing::GraphWatch
