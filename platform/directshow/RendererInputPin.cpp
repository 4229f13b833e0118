/*
 * Passes samples, end of stream, flushes and type checks from upstream to the renderer, and sends
 * the renderer's quality reports the other way.
 */
#include "platform/directshow/RendererInputPin.h"

#include "platform/directshow/BaseRenderer.h"

namespace Pelora {

RendererInputPin::RendererInputPin(BaseRenderer& renderer, std::wstring name)
    : BaseInputPin(renderer, std::move(name)), renderer_(renderer) {}

HRESULT RendererInputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    return Guard([&] { return renderer_.Receive(sample); });
}

HRESULT RendererInputPin::EndOfStream() {
    return renderer_.EndOfStream();
}

HRESULT RendererInputPin::BeginFlush() {
    renderer_.BeginFlush();
    return S_OK;
}

HRESULT RendererInputPin::EndFlush() {
    renderer_.EndFlush();
    return S_OK;
}

HRESULT RendererInputPin::SetSink(IQualityControl* sink) {
    qualitySink_ = sink;
    return S_OK;
}

HRESULT RendererInputPin::CheckMediaType(const AM_MEDIA_TYPE& type) {
    return renderer_.CheckMediaType(type);
}

HRESULT RendererInputPin::SetMediaType(const AM_MEDIA_TYPE& type) {
    // The renderer goes first: if it refuses, the base class never takes up the type.
    RETURN_IF_FAILED(renderer_.SetMediaType(type));
    return BaseInputPin::SetMediaType(type);
}

HRESULT RendererInputPin::FollowTypeChange(IMediaSample* sample) {
    AM_MEDIA_TYPE* attached = nullptr;
    // S_FALSE means that the type has not changed, so only S_OK counts here.
    if (sample->GetMediaType(&attached) != S_OK || !attached) return S_OK;
    // GetMediaType hands over a copy that the caller must free, so it gets an owner before
    // anything can fail.
    const MediaType type = MediaType::Adopt(attached);
    // A check that answers S_FALSE is a refusal too, although it is a success code.
    return Guard([&] { return CheckMediaType(type) == S_OK ? SetMediaType(type) : VFW_E_INVALIDMEDIATYPE; });
}

void RendererInputPin::ReportQuality(const Quality& quality) {
    ComPtr<IQualityControl> listener = qualitySink_.load();
    // Looked up for each report, so the pin keeps no reference to its peer's interface.
    if (!listener) listener = QueryAs<IQualityControl>(Peer());
    if (listener) listener->Notify(&renderer_, quality);
}

}  // namespace Pelora
