#include "tests/standins/filtergraph/FilterGraphGaps.h"

#include "platform/directshow/DirectShow.h"
#include "tests/support/Hooks.h"

namespace Pelora::Testing {
namespace {

HRESULT (*realAddFilter)(IGraphBuilder*, IBaseFilter*, LPCWSTR) = nullptr;

// Of IFilterMapper2::EnumMatchingFilters.
constexpr int kSearchSlot = 6;

// It is the graph's own handling of the renderers' completion that pins the position.
HRESULT AddFilter(IGraphBuilder* graph, IBaseFilter* filter, LPCWSTR name) {
    QueryAs<IMediaEvent>(graph)->CancelDefaultHandling(EC_COMPLETE);
    return realAddFilter(graph, filter, name);
}

// The many other arguments of the search are of no interest.
HRESULT FindNoFilters(IFilterMapper2*, IEnumMoniker** monikers) {
    *monikers = nullptr;
    return E_FAIL;
}

}  // namespace

void LetGraphPositionFollowSeeks() {
    const auto graph = CreateInstance<IGraphBuilder>(CLSID_FilterGraph);
    HookMethod(graph.Get(), &IGraphBuilder::AddFilter, AddFilter, realAddFilter);
}

HiddenSystemFilters::HiddenSystemFilters() {
    const auto mapper = CreateInstance<IFilterMapper2>(CLSID_FilterMapper2);
    searchSlot_ = *reinterpret_cast<void***>(mapper.Get()) + kSearchSlot;
    realSearch_ = ReplacePointer(searchSlot_, reinterpret_cast<void*>(FindNoFilters));
}

HiddenSystemFilters::~HiddenSystemFilters() {
    ReplacePointer(searchSlot_, realSearch_);
}

}  // namespace Pelora::Testing
