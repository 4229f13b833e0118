/*
 * Covers the side duties of an asynchronous decoder: attributes, events, shutdown, playback rate
 * and drop mode. Rate and drop mode are only stored here, under queueLock_; they take effect when
 * the pump asks whether playback is scrubbing and when DispatchInput() calls SkipsNextSample().
 * Shutdown() lets the derived class stop its threads before it closes the event queue.
 */
#include "PeloraVideoDesktop/hap/HapDecoderSingleInputOutputBaseMFT.h"

namespace Quen::VideoTransforms {
namespace {

constexpr float kSlowestRate = 0.0f;
constexpr float kFastestRate = 4.0f;

HRESULT ReportForwardRate(bool isReverse, float value, float* rate) {
    if (isReverse) return MF_E_REVERSE_UNSUPPORTED;
    if (rate) *rate = value;
    return S_OK;
}

}  // namespace

HapDecoderSingleInputOutputBaseMFT::HapDecoderSingleInputOutputBaseMFT() noexcept {
    CreateEventQueue();
}

HapDecoderSingleInputOutputBaseMFT::~HapDecoderSingleInputOutputBaseMFT() {
    ShutDownEventQueue();
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetAttributes(IMFAttributes** attributes) {
    // An asynchronous transform normally stays locked until its client sets
    // MF_TRANSFORM_ASYNC_UNLOCK; here the attribute starts out as TRUE.
    return ShareAttributes({{MF_SA_D3D11_AWARE, TRUE},
                            {MFT_SUPPORT_DYNAMIC_FORMAT_CHANGE, FALSE},
                            {MF_TRANSFORM_ASYNC, TRUE},
                            {MF_TRANSFORM_ASYNC_UNLOCK, TRUE}},
                           attributes);
}

HRESULT HapDecoderSingleInputOutputBaseMFT::ProcessEvent(DWORD, IMFMediaEvent* event) {
    MediaEventType type = MEUnknown;
    return event && SUCCEEDED(event->GetType(&type)) && type == MEStreamThinMode ? S_OK : E_NOTIMPL;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetService(REFGUID service, REFIID id, void** out) {
    // This object implements the rate interfaces itself, so the service is simply another
    // interface of it.
    if (service == MF_RATE_CONTROL_SERVICE) return QueryInterface(id, out);
    if (out) *out = nullptr;
    return MF_E_UNSUPPORTED_SERVICE;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetSlowestRate(MFRATE_DIRECTION direction, BOOL, float* rate) {
    return ReportForwardRate(direction == MFRATE_REVERSE, kSlowestRate, rate);
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetFastestRate(MFRATE_DIRECTION direction, BOOL, float* rate) {
    return ReportForwardRate(direction == MFRATE_REVERSE, kFastestRate, rate);
}

HRESULT HapDecoderSingleInputOutputBaseMFT::IsRateSupported(BOOL, float rate, float* nearestRate) {
    // A rate of 2.0 is accepted as it is, 4.5 is too fast and -1.0 counts as reverse; both
    // refusals leave nearestRate unwritten.
    return rate > kFastestRate ? MF_E_UNSUPPORTED_RATE : ReportForwardRate(rate < 0.0f, rate, nearestRate);
}

HRESULT HapDecoderSingleInputOutputBaseMFT::SetRate(BOOL, float rate) {
    std::lock_guard hold(queueLock_);
    rate_ = rate;
    return S_OK;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetRate(BOOL* isThin, float* rate) {
    std::lock_guard hold(queueLock_);
    if (isThin) *isThin = FALSE;
    if (rate) *rate = rate_;
    return S_OK;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::SetDropMode(MF_QUALITY_DROP_MODE mode) {
    if (mode > MF_DROP_MODE_5) return MF_E_NO_MORE_DROP_MODES;
    std::lock_guard hold(queueLock_);
    skipInterval_ = mode;
    skipCounter_ = 0;
    return S_OK;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::SetQualityLevel(MF_QUALITY_LEVEL level) {
    return level == MF_QUALITY_NORMAL ? S_OK : MF_E_NO_MORE_QUALITY_LEVELS;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetDropMode(MF_QUALITY_DROP_MODE* mode) {
    if (!mode) return E_POINTER;
    std::lock_guard hold(queueLock_);
    *mode = static_cast<MF_QUALITY_DROP_MODE>(skipInterval_);
    return S_OK;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetQualityLevel(MF_QUALITY_LEVEL* level) {
    if (!level) return E_POINTER;
    *level = MF_QUALITY_NORMAL;
    return S_OK;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::Shutdown() {
    std::lock_guard hold(lock_);
    isShutDown_ = true;
    // The pump may send events until this call has joined it, so the event queue must stay open
    // until then.
    OnShutdown();
    attributes_.Reset();
    ShutDownEventQueue();
    return S_OK;
}

HRESULT HapDecoderSingleInputOutputBaseMFT::GetShutdownStatus(MFSHUTDOWN_STATUS* status) {
    if (!status) return E_POINTER;
    std::lock_guard hold(lock_);
    if (!isShutDown_) return MF_E_INVALIDREQUEST;
    *status = MFSHUTDOWN_COMPLETED;
    return S_OK;
}

bool HapDecoderSingleInputOutputBaseMFT::SendEvent(MediaEventType type) {
    ComPtr<IMFMediaEvent> event;
    if (FAILED(MFCreateMediaEvent(type, GUID_NULL, S_OK, nullptr, &event))) return false;
    // A request for input has to name its stream, and the only one here is 0.
    if (type == METransformNeedInput && FAILED(event->SetUINT32(MF_EVENT_MFT_INPUT_STREAM_ID, 0)))
        return false;
    // A false result keeps the pump from counting a request or an announcement that never left.
    return SUCCEEDED(Announce(event.Get()));
}

bool HapDecoderSingleInputOutputBaseMFT::SkipsNextSample() {
    // With an interval of 2 the counter goes to 1, then 2, then past the limit and back to 0, so
    // two samples are skipped and the third is kept; with 0 each one is kept. Scrubbing skips
    // none, since it asks for one sample at a time.
    if (++skipCounter_ > skipInterval_ || IsScrubbing()) skipCounter_ = 0;
    return skipCounter_ != 0;
}

}  // namespace Quen::VideoTransforms
