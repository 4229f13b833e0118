#include "tests/standins/filtergraph/FilterGraphGaps.h"

#include "platform/directshow/DirectShow.h"
#include "tests/support/Hooks.h"

namespace Pelora::Testing {
namespace {

HRESULT (*realAddFilter)(IGraphBuilder*, IBaseFilter*, LPCWSTR) = nullptr;
// The many arguments of the search are of no interest.
HRESULT (*realFindFilters)(IFilterMapper2*, IEnumMoniker**) = nullptr;

// It is the graph's own handling of the renderers' completion that pins the position.
HRESULT AddFilter(IGraphBuilder* graph, IBaseFilter* filter, LPCWSTR name) {
    QueryAs<IMediaEvent>(graph)->CancelDefaultHandling(EC_COMPLETE);
    return realAddFilter(graph, filter, name);
}

HRESULT FindNoFilters(IFilterMapper2*, IEnumMoniker** monikers) {
    *monikers = nullptr;
    return E_FAIL;
}

}  // namespace

void LetGraphPositionFollowSeeks() {
    const auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    HookMethod(graph.Get(), &IGraphBuilder::AddFilter, AddFilter, realAddFilter);
}

void HideSystemFilters() {
    const auto mapper = CreateInstance<IFilterMapper2>(CLSID_FilterMapper2);
    HookMethod(mapper.Get(), &IFilterMapper2::EnumMatchingFilters, FindNoFilters, realFindFilters);
}

}  // namespace Pelora::Testing
