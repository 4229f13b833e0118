#pragma once

#include "platform/directshow/RendererInputPin.h"

namespace Quen::DirectShow {

// Lets the filter upstream announce a new picture size by connecting again while it streams. The type
// itself takes effect with the first sample that carries it.
class DynamicInputPin final : public Pelora::RendererInputPin {
public:
    explicit DynamicInputPin(Pelora::BaseRenderer& renderer)
        : RendererInputPin(renderer, L"DynamicInputPin") {}

    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;

private:
    HRESULT ResizeAllocator(const AM_MEDIA_TYPE& type);
};

}  // namespace Quen::DirectShow
