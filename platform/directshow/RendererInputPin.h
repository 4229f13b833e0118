#pragma once

#include "platform/directshow/BaseInputPin.h"

namespace Pelora {

class BaseRenderer;

// Hands everything that arrives to its renderer.
class RendererInputPin : public BaseInputPin {
public:
    RendererInputPin(BaseRenderer& renderer, std::wstring name);

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP SetSink(IQualityControl* sink) override;

    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;

    // Streaming thread. Takes up the new type that a sample carries, if any.
    HRESULT FollowTypeChange(IMediaSample* sample);
    // Tells the graph's quality manager if there is one, else the pin upstream.
    void ReportQuality(const Quality& quality);

protected:
    HRESULT SetMediaType(const AM_MEDIA_TYPE& type) override;

private:
    BaseRenderer& renderer_;
    std::atomic<IQualityControl*> qualitySink_ = nullptr;  // borrowed
};

}  // namespace Pelora
