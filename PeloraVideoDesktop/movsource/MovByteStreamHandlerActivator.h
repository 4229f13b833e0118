/*
 * Declares the registration of the .mov handler and the activator object that it hands to Media
 * Foundation. After RegisterMovByteStreamHandler has run, Media Foundation calls ActivateObject
 * when it needs a handler, and the activator answers with a new one and keeps no reference to it.
 * IMFActivate brings the whole attribute store interface with it; those methods must exist for the
 * class to be instantiable, but here they store nothing and return E_NOTIMPL.
 */
#pragma once

#include "platform/MediaFoundation.h"

namespace Quen::MediaSources {

// Makes every source resolver of the process ask our handler first for QuickTime files. Media Foundation
// cannot take a registration back, so this also keeps the library loaded until the process ends.
HRESULT RegisterMovByteStreamHandler();

// Makes a new MovByteStreamHandler for each activation. It holds no attributes.
class MovByteStreamHandlerActivator final : public Pelora::ComObject<IMFActivate> {
public:
    // IMFActivate
    STDMETHODIMP ActivateObject(REFIID id, void** out) override;
    // The activator keeps no reference to the handlers it makes, so there is nothing to shut down
    // and the call succeeds.
    STDMETHODIMP ShutdownObject() override { return S_OK; }
    STDMETHODIMP DetachObject() override { return S_OK; }

    // IMFAttributes
    STDMETHODIMP GetItem(REFGUID, PROPVARIANT*) override { return E_NOTIMPL; }
    // Like the other getters, it leaves its out parameter untouched, so a caller must look at the
    // result before the value.
    STDMETHODIMP GetItemType(REFGUID, MF_ATTRIBUTE_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP CompareItem(REFGUID, REFPROPVARIANT, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP Compare(IMFAttributes*, MF_ATTRIBUTES_MATCH_TYPE, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUINT32(REFGUID, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUINT64(REFGUID, UINT64*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDouble(REFGUID, double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetGUID(REFGUID, GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStringLength(REFGUID, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetString(REFGUID, LPWSTR, UINT32, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllocatedString(REFGUID, LPWSTR*, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBlobSize(REFGUID, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetBlob(REFGUID, UINT8*, UINT32, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAllocatedBlob(REFGUID, UINT8**, UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetUnknown(REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP SetItem(REFGUID, REFPROPVARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteItem(REFGUID) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteAllItems() override { return E_NOTIMPL; }
    // Setters fail openly, so a caller cannot take a value for stored when it was not.
    STDMETHODIMP SetUINT32(REFGUID, UINT32) override { return E_NOTIMPL; }
    STDMETHODIMP SetUINT64(REFGUID, UINT64) override { return E_NOTIMPL; }
    STDMETHODIMP SetDouble(REFGUID, double) override { return E_NOTIMPL; }
    STDMETHODIMP SetGUID(REFGUID, REFGUID) override { return E_NOTIMPL; }
    STDMETHODIMP SetString(REFGUID, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP SetBlob(REFGUID, const UINT8*, UINT32) override { return E_NOTIMPL; }
    STDMETHODIMP SetUnknown(REFGUID, IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP LockStore() override { return E_NOTIMPL; }
    STDMETHODIMP UnlockStore() override { return E_NOTIMPL; }
    // The answer is an error and not a count of zero.
    STDMETHODIMP GetCount(UINT32*) override { return E_NOTIMPL; }
    STDMETHODIMP GetItemByIndex(UINT32, GUID*, PROPVARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP CopyAllItems(IMFAttributes*) override { return E_NOTIMPL; }

private:
    // Answers for IMFAttributes itself and leaves the other ids to ComObject.
    void* FindInterface(REFIID id) override;
};

}  // namespace Quen::MediaSources
