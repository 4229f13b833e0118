/*
 * Builds 64-bit integers and COM objects into PROPVARIANTs that Windows calls accept, with
 * destruction ending what construction began.
 */
#pragma once

#include "platform/Com.h"

#include <propidl.h>

#include <cstdint>

namespace Pelora {

// A PROPVARIANT that starts empty and clears itself.
struct PropVariant : PROPVARIANT {
    PropVariant() { PropVariantInit(this); }

    explicit PropVariant(int64_t value) : PropVariant() {
        vt = VT_I8;
        hVal.QuadPart = value;
    }

    explicit PropVariant(IUnknown* object) : PropVariant() {
        vt = VT_UNKNOWN;
        punkVal = object;
        // Balances the Release that PropVariantClear makes for VT_UNKNOWN; a null object needs
        // neither.
        if (object) object->AddRef();
    }

    ~PropVariant() { PropVariantClear(this); }
    PropVariant(const PropVariant&) = delete;
    PropVariant& operator=(const PropVariant&) = delete;
};

}  // namespace Pelora
