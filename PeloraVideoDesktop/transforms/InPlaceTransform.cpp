/*
 * Passes each sample on as the same object: ProcessInput holds it, and ProcessOutput takes it out,
 * gives it to the caller and lets OnProcessSample edit it. There is room for one sample, so the
 * two calls have to alternate. Type offers and checks look at majorType_ alone unless a derived
 * class overrides them.
 */
#include "PeloraVideoDesktop/transforms/InPlaceTransform.h"

namespace Quen {
namespace {

// The one entry leaves the subtype open: index 0 offers the major type with GUID_NULL, and index 1
// already ends the list.
constexpr const GUID* kAnySubtype[] = {&GUID_NULL};

}  // namespace

HRESULT InPlaceTransform::QueryInterface(REFIID id, void** out) {
    return out ? ComObject::QueryInterface(id, out) : E_INVALIDARG;
}

// No message changes anything, but each waits for an operation in progress.
HRESULT InPlaceTransform::ProcessMessage(MFT_MESSAGE_TYPE, ULONG_PTR) {
    std::lock_guard hold(lock_);
    return S_OK;
}

HRESULT InPlaceTransform::ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) {
    std::lock_guard hold(lock_);
    RETURN_IF_FAILED(CheckInput(stream, sample, flags));
    // Refusing here keeps a sample that was not yet fetched from being overwritten.
    if (IsHoldingSample()) return MF_E_NOTACCEPTING;
    HoldSample(sample);
    return S_OK;
}

HRESULT InPlaceTransform::ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs,
                                        DWORD* status) {
    if (!outputs || !status) return E_POINTER;
    if (count != 1) return E_INVALIDARG;
    std::lock_guard hold(lock_);
    if (!outputType_) return MF_E_TRANSFORM_STREAM_CHANGE;
    if (!IsHoldingSample()) return MF_E_TRANSFORM_NEED_MORE_INPUT;
    const bool discards = flags == MFT_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER;
    // The flags are tested before the sample is taken, so a refused call leaves it held for the
    // next one.
    if (flags != 0 && !discards) return E_INVALIDARG;

    ComPtr<IMFSample> sample = TakeHeldSample();
    outputs->dwStatus = *status = 0;
    // The local reference is dropped here, and pSample stays as the caller left it.
    if (discards) return S_OK;
    // The reference passes to the caller first, and Guard then runs the hook on the sample through
    // the caller's pointer.
    outputs->pSample = sample.Detach();
    return Pelora::Guard([&] { return OnProcessSample(outputs->pSample); });
}

MFT_INPUT_STREAM_INFO InPlaceTransform::DescribeInputStream() const {
    return {.dwFlags = MFT_INPUT_STREAM_WHOLE_SAMPLES | MFT_INPUT_STREAM_PROCESSES_IN_PLACE};
}

MFT_OUTPUT_STREAM_INFO InPlaceTransform::DescribeOutputStream() const {
    // PROVIDES_SAMPLES tells the caller to allocate no output sample, which is why ProcessOutput
    // writes pSample without looking at it.
    return {.dwFlags = MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER |
                       MFT_OUTPUT_STREAM_DISCARDABLE | MFT_OUTPUT_STREAM_PROVIDES_SAMPLES};
}

HRESULT InPlaceTransform::OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    return OfferSubtype(kAnySubtype, index, {}, type);
}

HRESULT InPlaceTransform::OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    return OfferSubtype(kAnySubtype, index, {}, type);
}

HRESULT InPlaceTransform::OnCheckInputType(IMFMediaType* type) {
    return Pelora::CheckMajorType(type, majorType_);
}

HRESULT InPlaceTransform::OnCheckOutputType(IMFMediaType* type) {
    return Pelora::CheckMajorType(type, majorType_);
}

HRESULT InPlaceTransform::OfferSubtype(std::span<const GUID* const> subtypes, DWORD index,
                                       Pelora::NumberAttributes numbers, ComPtr<IMFMediaType>& type) const {
    if (index >= subtypes.size()) return MF_E_NO_MORE_TYPES;
    return Pelora::CreateMediaType(majorType_, *subtypes[index], numbers, type);
}

}  // namespace Quen
