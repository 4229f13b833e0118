/*
 * Declares the factories that give COM callers an enumerator over pins or media types.
 */
#pragma once

#include "platform/directshow/DirectShow.h"

namespace Pelora {

class BaseFilter;
class BasePin;

HRESULT CreatePinEnumerator(BaseFilter& filter, IEnumPins** out) noexcept;
HRESULT CreateMediaTypeEnumerator(BasePin& pin, IEnumMediaTypes** out) noexcept;

}  // namespace Pelora
