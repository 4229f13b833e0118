/*
 * Translates the parser's results into HRESULTs; NothingRead becomes S_FALSE, a success code, so
 * FAILED does not catch it and a caller must compare for it.
 */
#pragma once

#include "PeloraVideoDesktop/movsource/MovResult.h"
#include "platform/MediaFoundation.h"

namespace Quen::MediaSources {

constexpr HRESULT ToHResult(MovResult result) {
    switch (result) {
    case MovResult::Ok: return S_OK;
    case MovResult::NothingRead: return S_FALSE;
    case MovResult::Failed: return E_FAIL;
    case MovResult::Overflow: return E_UNEXPECTED;
    case MovResult::OutOfMemory: return E_OUTOFMEMORY;
    case MovResult::NotInitialized: return MF_E_NOT_INITIALIZED;
    }
    return E_UNEXPECTED;
}

}  // namespace Quen::MediaSources
