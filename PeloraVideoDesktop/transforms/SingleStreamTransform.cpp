/*
 * Carries the part of a one-input, one-output transform that does not depend on the media. The
 * public type calls check their arguments, take lock_ and run a virtual hook inside Pelora::Guard,
 * so a derived class only supplies the decision. Input and output share the helpers
 * GetAvailableType, SetType and GetCurrentType, which differ only in the hook or the stored type
 * they are given. The held sample ties the parts together: while there is one, the types are
 * frozen and the status calls report output instead of room for input.
 */
#include "PeloraVideoDesktop/transforms/SingleStreamTransform.h"

namespace Quen {

HRESULT SingleStreamTransform::GetStreamLimits(DWORD* inputMinimum, DWORD* inputMaximum, DWORD* outputMinimum,
                                               DWORD* outputMaximum) {
    if (!inputMinimum || !inputMaximum || !outputMinimum || !outputMaximum) return E_POINTER;
    *inputMinimum = *inputMaximum = *outputMinimum = *outputMaximum = 1;
    return S_OK;
}

HRESULT SingleStreamTransform::GetStreamCount(DWORD* inputCount, DWORD* outputCount) {
    if (!inputCount || !outputCount) return E_POINTER;
    *inputCount = *outputCount = 1;
    return S_OK;
}

HRESULT SingleStreamTransform::GetInputStreamInfo(DWORD stream, MFT_INPUT_STREAM_INFO* info) {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!info) return E_POINTER;
    std::lock_guard hold(lock_);
    *info = DescribeInputStream();
    return S_OK;
}

HRESULT SingleStreamTransform::GetOutputStreamInfo(DWORD stream, MFT_OUTPUT_STREAM_INFO* info) {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!info) return E_POINTER;
    std::lock_guard hold(lock_);
    *info = DescribeOutputStream();
    return S_OK;
}

HRESULT SingleStreamTransform::GetInputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) {
    // Calling through a pointer to a virtual member still reaches the derived class's override, so
    // one helper can serve both directions.
    return GetAvailableType(stream, index, type, &SingleStreamTransform::OnGetInputAvailableType);
}

HRESULT SingleStreamTransform::GetOutputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) {
    return GetAvailableType(stream, index, type, &SingleStreamTransform::OnGetOutputAvailableType);
}

HRESULT SingleStreamTransform::SetInputType(DWORD stream, IMFMediaType* type, DWORD flags) {
    return SetType(stream, type, flags, &SingleStreamTransform::OnCheckInputType,
                   &SingleStreamTransform::OnSetInputType);
}

HRESULT SingleStreamTransform::SetOutputType(DWORD stream, IMFMediaType* type, DWORD flags) {
    return SetType(stream, type, flags, &SingleStreamTransform::OnCheckOutputType,
                   &SingleStreamTransform::OnSetOutputType);
}

HRESULT SingleStreamTransform::GetInputCurrentType(DWORD stream, IMFMediaType** type) {
    return GetCurrentType(stream, inputType_, type);
}

HRESULT SingleStreamTransform::GetOutputCurrentType(DWORD stream, IMFMediaType** type) {
    return GetCurrentType(stream, outputType_, type);
}

HRESULT SingleStreamTransform::GetInputStatus(DWORD stream, DWORD* flags) {
    if (!flags) return E_POINTER;
    // Reading only the atomic flag keeps this from waiting behind a long ProcessOutput. The answer
    // is a snapshot that another thread may change at once.
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    *flags = IsHoldingSample() ? 0 : MFT_INPUT_STATUS_ACCEPT_DATA;
    return S_OK;
}

HRESULT SingleStreamTransform::GetOutputStatus(DWORD* flags) {
    if (!flags) return E_POINTER;
    *flags = IsHoldingSample() ? MFT_OUTPUT_STATUS_SAMPLE_READY : 0;
    return S_OK;
}

HRESULT SingleStreamTransform::OnSetInputType(IMFMediaType* type) {
    // The output type was agreed for the old input type, so it goes first, through the virtual
    // hook, so that an override sees it too. Clearing the input with null leaves the output type
    // alone.
    if (type && inputType_ && outputType_) OnSetOutputType(nullptr);
    inputType_ = type;
    return S_OK;
}

HRESULT SingleStreamTransform::OnSetOutputType(IMFMediaType* type) {
    outputType_ = type;
    return S_OK;
}

HRESULT SingleStreamTransform::OnGetCurrentType(IMFMediaType* current, ComPtr<IMFMediaType>& type) {
    return Pelora::CopyMediaType(current, type);
}

HRESULT SingleStreamTransform::ShareAttributes(Pelora::NumberAttributes initialValues,
                                               IMFAttributes** attributes) {
    if (!attributes) return E_POINTER;
    *attributes = nullptr;
    std::lock_guard hold(lock_);
    if (!attributes_) {
        // The store is filled as a local and kept only when complete. If a step fails, attributes_
        // stays empty and the next call tries again; once it is kept, later calls ignore
        // initialValues.
        ComPtr<IMFAttributes> created;
        RETURN_IF_FAILED(MFCreateAttributes(&created, static_cast<UINT32>(initialValues.size())));
        RETURN_IF_FAILED(Pelora::SetNumbers(created.Get(), initialValues));
        attributes_ = std::move(created);
    }
    return attributes_.CopyTo(attributes);
}

HRESULT SingleStreamTransform::CheckInput(DWORD stream, IMFSample* sample, DWORD flags) const {
    if (!sample) return E_POINTER;
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (flags != 0) return E_INVALIDARG;
    // A missing type gives the same code as a full transform does in InPlaceTransform: the sample
    // is not taken, and the caller may offer it again later.
    return inputType_ && outputType_ ? S_OK : MF_E_NOTACCEPTING;
}

void SingleStreamTransform::HoldSample(IMFSample* sample) {
    heldSample_ = sample;
    // The flag is what the status calls see without the lock; heldSample_ itself may only be
    // touched under it. Both change together here and in TakeHeldSample.
    isHoldingSample_ = true;
}

ComPtr<IMFSample> SingleStreamTransform::TakeHeldSample() {
    isHoldingSample_ = false;
    // The reference moves out to the caller, leaving null behind, so the transform no longer keeps
    // the sample alive.
    return std::exchange(heldSample_, nullptr);
}

HRESULT SingleStreamTransform::GetAvailableType(DWORD stream, DWORD index, IMFMediaType** type,
                                                ListHook list) {
    if (!type) return E_INVALIDARG;
    *type = nullptr;
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    std::lock_guard hold(lock_);
    ComPtr<IMFMediaType> offered;
    // The hook fills a local, so whatever it leaves there on failure is released and the caller
    // still sees null.
    RETURN_IF_FAILED(Pelora::Guard([&] { return (this->*list)(index, offered); }));
    *type = offered.Detach();
    return S_OK;
}

HRESULT SingleStreamTransform::SetType(DWORD stream, IMFMediaType* type, DWORD flags, TypeHook check,
                                       TypeHook set) {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    const bool isTest = flags == MFT_SET_TYPE_TEST_ONLY;
    // A test needs a type to test, so null fails there. Without the test flag no other flag is
    // allowed, but null is, and it clears the type.
    if (isTest ? !type : flags != 0) return E_INVALIDARG;
    std::lock_guard hold(lock_);
    // Even a test is refused while a sample is held.
    if (IsHoldingSample()) return MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    return Pelora::Guard([&] {
        // Null skips the check and goes straight to the setter. A test stops after the check, so
        // it leaves the stored type unchanged.
        if (type) RETURN_IF_FAILED((this->*check)(type));
        return isTest ? S_OK : (this->*set)(type);
    });
}

// The stored type comes by reference so that it is first read below, under the lock, and not while
// the arguments are being passed.
HRESULT SingleStreamTransform::GetCurrentType(DWORD stream, const ComPtr<IMFMediaType>& current,
                                              IMFMediaType** type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    std::lock_guard hold(lock_);
    if (!current) return MF_E_TRANSFORM_TYPE_NOT_SET;
    ComPtr<IMFMediaType> shared;
    RETURN_IF_FAILED(Pelora::Guard([&] { return OnGetCurrentType(current.Get(), shared); }));
    *type = shared.Detach();
    return S_OK;
}

}  // namespace Quen
