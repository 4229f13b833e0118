#pragma once

#include "platform/MediaFoundation.h"

#include <initializer_list>

namespace Pelora {

struct NumberAttribute {
    GUID key;
    UINT32 value;
};

using NumberAttributes = std::initializer_list<NumberAttribute>;

HRESULT SetNumbers(IMFAttributes* store, NumberAttributes numbers);
// 0 when the store is null or lacks the attribute.
UINT32 ReadNumber(IMFAttributes* store, const GUID& key);

// A subtype of GUID_NULL is left out.
HRESULT CreateMediaType(const GUID& majorType, const GUID& subtype, NumberAttributes numbers,
                        ComPtr<IMFMediaType>& type);
HRESULT CopyMediaType(IMFMediaType* source, ComPtr<IMFMediaType>& copy);

// MF_E_INVALIDMEDIATYPE for another value; a failed read gives its own error.
HRESULT CheckMajorType(IMFMediaType* type, const GUID& wanted);
HRESULT CheckSubtype(IMFMediaType* type, const GUID& wanted);

}  // namespace Pelora
