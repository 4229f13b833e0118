/*
 * Runs two kinds of search and stops at the first hit: through the device monikers of a category,
 * matched by friendly name, and through the output pins of a filter, matched by a test that the
 * caller passes in. A failed call on the way counts as no match, so callers see null, false or
 * GUID_NULL and never an error code. Nothing is kept between calls, so every question enumerates
 * afresh.
 */
#include "PeloraVideoDesktop/players/directshow/FilterSearch.h"

#include "platform/directshow/MediaType.h"

#include <optional>

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

template <class Predicate>
bool HasFriendlyName(IMoniker* moniker, Predicate&& matches) {
    ComPtr<IPropertyBag> properties;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&properties)))) return false;
    VARIANT name;
    VariantInit(&name);
    const bool isMatch = SUCCEEDED(properties->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR &&
                         name.bstrVal && matches(std::wstring_view(name.bstrVal));
    // The view given to the test points into this string, so it is freed only once the result is
    // known.
    VariantClear(&name);
    return isMatch;
}

template <class Predicate>
ComPtr<IBaseFilter> FindInCategory(const CLSID& category, Predicate&& matches) {
    const auto devices = CreateInstance<ICreateDevEnum>(CLSID_SystemDeviceEnum);
    ComPtr<IEnumMoniker> monikers;
    // An empty category gives S_FALSE and no enumerator.
    if (!devices || devices->CreateClassEnumerator(category, &monikers, 0) != S_OK) return nullptr;
    for (ComPtr<IMoniker> moniker; monikers->Next(1, &moniker, nullptr) == S_OK;) {
        ComPtr<IBaseFilter> filter;
        // An entry that matches but cannot be bound is passed over, so a later one of the same
        // name still gets its turn.
        if (HasFriendlyName(moniker.Get(), matches) &&
            SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter)))) {
            return filter;
        }
    }
    return nullptr;
}

template <class Predicate>
bool AnyOutputPin(IBaseFilter* filter, Predicate&& matches) {
    ComPtr<IEnumPins> pins;
    // A null filter counts as one without pins, which is what ends HasOutputOfType at an
    // unconnected pin.
    if (!filter || FAILED(filter->EnumPins(&pins))) return false;
    for (ComPtr<IPin> pin; pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT && matches(pin.Get())) {
            return true;
        }
    }
    return false;
}

// The subtype of the first type of that major type on any output pin.
std::optional<GUID> FindOfferedSubtype(IBaseFilter* filter, const GUID& majorType) {
    // An optional keeps a matching type whose subtype is GUID_NULL apart from no match at all.
    std::optional<GUID> subtype;
    AnyOutputPin(filter, [&](IPin* pin) {
        return AnyOfferedType(pin, [&](const MediaType& type) {
            if (type.majortype == majorType) subtype = type.subtype;
            return subtype.has_value();
        });
    });
    return subtype;
}

ComPtr<IBaseFilter> GetConnectedFilter(IPin* pin) {
    ComPtr<IPin> peer;
    PIN_INFO info = {};
    ComPtr<IBaseFilter> filter;
    // QueryPinInfo hands over a reference to the filter, so Attach takes it without adding
    // another.
    if (SUCCEEDED(pin->ConnectedTo(&peer)) && SUCCEEDED(peer->QueryPinInfo(&info)))
        filter.Attach(info.pFilter);
    return filter;
}

}  // namespace

ComPtr<IBaseFilter> CreateFilter(const CLSID& classId) {
    return CreateInstance<IBaseFilter>(classId);
}

ComPtr<IBaseFilter> FindFilterByFriendlyName(std::wstring_view name) {
    return FindInCategory(CLSID_LegacyAmFilterCategory,
                          [&](std::wstring_view found) { return found == name; });
}

ComPtr<IBaseFilter> FindAudioRendererByName(std::wstring_view name) {
    // An empty string is found in every name, so the first renderer would be picked.
    if (name.empty()) return nullptr;
    return FindInCategory(CLSID_AudioRendererCategory, [&](std::wstring_view found) {
        return found.find(name) != std::wstring_view::npos;
    });
}

SourceOutputKinds GetSourceOutputKinds(IBaseFilter* source) {
    return {.hasVideo = FindOfferedSubtype(source, MEDIATYPE_Video).has_value(),
            .hasStream = FindOfferedSubtype(source, MEDIATYPE_Stream).has_value()};
}

GUID GetStreamSubtype(IBaseFilter* source) {
    return FindOfferedSubtype(source, MEDIATYPE_Stream).value_or(GUID_NULL);
}

// Goes depth first. In a chain of source, splitter and decoder where only the decoder offers the
// type, the first two calls find nothing of their own and the third returns true.
bool HasOutputOfType(IBaseFilter* filter, const GUID& majorType) {
    return FindOfferedSubtype(filter, majorType) || AnyOutputPin(filter, [&](IPin* pin) {
               return HasOutputOfType(GetConnectedFilter(pin).Get(), majorType);
           });
}

}  // namespace Quen::DirectShow
