/*
 * Creates, copies and checks Media Foundation media types and reads or writes their numeric
 * attributes. New types are built in a local pointer and handed over once the steps have
 * succeeded, so a failure leaves the caller's pointer alone.
 */
#include "platform/MediaTypes.h"

namespace Pelora {
namespace {

HRESULT CheckGuid(IMFMediaType* type, const GUID& key, const GUID& wanted) {
    GUID value = GUID_NULL;
    RETURN_IF_FAILED(type->GetGUID(key, &value));
    return value == wanted ? S_OK : MF_E_INVALIDMEDIATYPE;
}

}  // namespace

HRESULT SetNumbers(IMFAttributes* store, NumberAttributes numbers) {
    // Stops at the first failure, and the numbers set before it stay in the store.
    for (const auto& [key, value] : numbers) RETURN_IF_FAILED(store->SetUINT32(key, value));
    return S_OK;
}

UINT32 ReadNumber(IMFAttributes* store, const GUID& key) {
    UINT32 value = 0;
    // A stored 0 and a missing attribute look the same to the caller.
    return store && SUCCEEDED(store->GetUINT32(key, &value)) ? value : 0;
}

HRESULT CreateMediaType(const GUID& majorType, const GUID& subtype, NumberAttributes numbers,
                        ComPtr<IMFMediaType>& type) {
    ComPtr<IMFMediaType> created;
    RETURN_IF_FAILED(MFCreateMediaType(&created));
    RETURN_IF_FAILED(created->SetGUID(MF_MT_MAJOR_TYPE, majorType));
    if (subtype != GUID_NULL) RETURN_IF_FAILED(created->SetGUID(MF_MT_SUBTYPE, subtype));
    RETURN_IF_FAILED(SetNumbers(created.Get(), numbers));
    type = std::move(created);
    return S_OK;
}

HRESULT CopyMediaType(IMFMediaType* source, ComPtr<IMFMediaType>& copy) {
    ComPtr<IMFMediaType> created;
    RETURN_IF_FAILED(MFCreateMediaType(&created));
    // The copy has its own attribute store, so setting an attribute on it does not change the
    // source.
    RETURN_IF_FAILED(source->CopyAllItems(created.Get()));
    copy = std::move(created);
    return S_OK;
}

HRESULT CheckMajorType(IMFMediaType* type, const GUID& wanted) {
    return CheckGuid(type, MF_MT_MAJOR_TYPE, wanted);
}

HRESULT CheckSubtype(IMFMediaType* type, const GUID& wanted) {
    return CheckGuid(type, MF_MT_SUBTYPE, wanted);
}

}  // namespace Pelora
