#pragma once

#include "platform/Lock.h"
#include "platform/MediaTypes.h"

#include <atomic>

namespace Quen {

// What every transform with one input and one output does alike: the stream queries, the
// negotiation of types, and keeping one input sample. It stands in for IMFTransform in the list of
// a ComObject, which supplies IUnknown: ComObject<SingleStreamTransform, IMFShutdown, ...>.
//
// The hooks run under lock_, with checked arguments, and may throw.
class SingleStreamTransform : public IMFTransform {
public:
    STDMETHODIMP GetStreamLimits(DWORD* inputMinimum, DWORD* inputMaximum, DWORD* outputMinimum,
                                 DWORD* outputMaximum) override;
    STDMETHODIMP GetStreamCount(DWORD* inputCount, DWORD* outputCount) override;
    STDMETHODIMP GetInputStreamInfo(DWORD stream, MFT_INPUT_STREAM_INFO* info) override;
    STDMETHODIMP GetOutputStreamInfo(DWORD stream, MFT_OUTPUT_STREAM_INFO* info) override;

    STDMETHODIMP GetInputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) override;
    STDMETHODIMP GetOutputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) override;
    STDMETHODIMP SetInputType(DWORD stream, IMFMediaType* type, DWORD flags) override;
    STDMETHODIMP SetOutputType(DWORD stream, IMFMediaType* type, DWORD flags) override;
    STDMETHODIMP GetInputCurrentType(DWORD stream, IMFMediaType** type) override;
    STDMETHODIMP GetOutputCurrentType(DWORD stream, IMFMediaType** type) override;

    // Both answer from IsHoldingSample, without the lock.
    STDMETHODIMP GetInputStatus(DWORD stream, DWORD* flags) override;
    STDMETHODIMP GetOutputStatus(DWORD* flags) override;

    STDMETHODIMP GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAttributes(IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteInputStream(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddInputStreams(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputBounds(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessEvent(DWORD, IMFMediaEvent*) override { return E_NOTIMPL; }

protected:
    ~SingleStreamTransform() = default;

    virtual MFT_INPUT_STREAM_INFO DescribeInputStream() const = 0;
    virtual MFT_OUTPUT_STREAM_INFO DescribeOutputStream() const = 0;
    virtual HRESULT OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) = 0;
    virtual HRESULT OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) = 0;
    virtual HRESULT OnCheckInputType(IMFMediaType* type) = 0;
    virtual HRESULT OnCheckOutputType(IMFMediaType* type) = 0;
    // Null clears the type. Replacing one input type with another also clears the output type.
    virtual HRESULT OnSetInputType(IMFMediaType* type);
    virtual HRESULT OnSetOutputType(IMFMediaType* type);
    // What the caller gets of a current type: a copy.
    virtual HRESULT OnGetCurrentType(IMFMediaType* current, ComPtr<IMFMediaType>& type);

    // For GetAttributes: hands out the one store, which the first call makes with these values.
    HRESULT ShareAttributes(Pelora::NumberAttributes initialValues, IMFAttributes** attributes);

    // For ProcessInput, under the lock: tests the arguments and that both types are set.
    HRESULT CheckInput(DWORD stream, IMFSample* sample, DWORD flags) const;

    // The types cannot change while a sample is held. Only IsHoldingSample needs no lock.
    bool IsHoldingSample() const { return isHoldingSample_; }
    void HoldSample(IMFSample* sample);
    ComPtr<IMFSample> TakeHeldSample();

    mutable Pelora::CriticalSection lock_;
    ComPtr<IMFMediaType> inputType_;
    ComPtr<IMFMediaType> outputType_;
    ComPtr<IMFAttributes> attributes_;

private:
    using ListHook = HRESULT (SingleStreamTransform::*)(DWORD, ComPtr<IMFMediaType>&);
    using TypeHook = HRESULT (SingleStreamTransform::*)(IMFMediaType*);

    HRESULT GetAvailableType(DWORD stream, DWORD index, IMFMediaType** type, ListHook list);
    HRESULT SetType(DWORD stream, IMFMediaType* type, DWORD flags, TypeHook check, TypeHook set);
    HRESULT GetCurrentType(DWORD stream, const ComPtr<IMFMediaType>& current, IMFMediaType** type);

    ComPtr<IMFSample> heldSample_;
    std::atomic<bool> isHoldingSample_ = false;
};

}  // namespace Quen

// The id of IMFTransform.
__CRT_UUID_DECL(Quen::SingleStreamTransform, 0xbf94c121, 0x5b05, 0x4e6f, 0x80, 0x00, 0xba, 0x59, 0x89, 0x61,
                0x41, 0x4d)
