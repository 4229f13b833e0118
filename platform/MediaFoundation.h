#pragma once

// Media Foundation, with the declarations that MinGW-w64 lacks. Timed text is in TimedText.h.

#include "platform/Com.h"

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mftransform.h>

#include <cstdint>
#include <optional>
#include <span>

inline constexpr GUID MF_ENABLE_3DVIDEO_OUTPUT = {
    0xbdad7bca, 0x0e5f, 0x4b10, {0xab, 0x16, 0x26, 0xde, 0x38, 0x1b, 0x62, 0x93}};
inline constexpr GUID MF_MEDIASOURCE_SERVICE = {
    0xf09992f7, 0x9fba, 0x4c4a, {0xa3, 0x7f, 0x8c, 0x47, 0xb4, 0xe1, 0xdf, 0xe7}};
inline constexpr GUID MF_SCRUBBING_SERVICE = {
    0xdd0ac3d8, 0x40e3, 0x4128, {0xac, 0x48, 0xc0, 0xad, 0xd0, 0x67, 0xb7, 0x14}};

struct IMFByteStreamHandler : IUnknown {
    virtual HRESULT BeginCreateObject(IMFByteStream* stream, LPCWSTR url, DWORD flags,
                                      IPropertyStore* properties, IUnknown** cancelCookie,
                                      IMFAsyncCallback* callback, IUnknown* state) = 0;
    virtual HRESULT EndCreateObject(IMFAsyncResult* result, MF_OBJECT_TYPE* type, IUnknown** object) = 0;
    virtual HRESULT CancelObjectCreation(IUnknown* cancelCookie) = 0;
    virtual HRESULT GetMaxNumberOfBytesRequiredForResolution(QWORD* byteCount) = 0;
};
__CRT_UUID_DECL(IMFByteStreamHandler, 0xbb420aa4, 0x765b, 0x4a1f, 0x91, 0xfe, 0xd6, 0xa8, 0xa1, 0x43, 0x92,
                0x4c)

struct IMFQualityAdvise : IUnknown {
    virtual HRESULT SetDropMode(MF_QUALITY_DROP_MODE mode) = 0;
    virtual HRESULT SetQualityLevel(MF_QUALITY_LEVEL level) = 0;
    virtual HRESULT GetDropMode(MF_QUALITY_DROP_MODE* mode) = 0;
    virtual HRESULT GetQualityLevel(MF_QUALITY_LEVEL* level) = 0;
    virtual HRESULT DropTime(LONGLONG amountHns) = 0;
};
__CRT_UUID_DECL(IMFQualityAdvise, 0xec15e2e9, 0xe36b, 0x4f7c, 0x87, 0x58, 0x77, 0xd4, 0x52, 0xef, 0x4c, 0xe7)

struct IMFSeekInfo : IUnknown {
    virtual HRESULT GetNearestKeyFrames(const GUID* timeFormat, const PROPVARIANT* startPosition,
                                        PROPVARIANT* previousKeyFrame, PROPVARIANT* nextKeyFrame) = 0;
};
__CRT_UUID_DECL(IMFSeekInfo, 0x26afea53, 0xd9ed, 0x42b5, 0xab, 0x80, 0xe6, 0x4f, 0x9e, 0xe3, 0x47, 0x79)

namespace Pelora {

// Keeps a media buffer locked for its own lifetime. The spans are empty when locking failed.
class MediaBufferLock {
public:
    explicit MediaBufferLock(IMFMediaBuffer* buffer);
    // Locks the sample's data as one contiguous buffer.
    explicit MediaBufferLock(IMFSample* sample);
    ~MediaBufferLock();
    MediaBufferLock(const MediaBufferLock&) = delete;
    MediaBufferLock& operator=(const MediaBufferLock&) = delete;

    HRESULT Result() const { return result_; }
    IMFMediaBuffer* Buffer() const { return buffer_.Get(); }
    // The bytes that held valid data when the buffer was locked.
    std::span<uint8_t> Data() const { return {bytes_, length_}; }
    std::span<uint8_t> Capacity() const { return {bytes_, capacity_}; }

private:
    void Lock();

    ComPtr<IMFMediaBuffer> buffer_;
    HRESULT result_ = E_POINTER;
    BYTE* bytes_ = nullptr;
    DWORD length_ = 0;
    DWORD capacity_ = 0;
};

// A sample with one memory buffer of that capacity and no data yet.
HRESULT CreateSampleWithBuffer(DWORD capacity, ComPtr<IMFSample>& sample);

}  // namespace Pelora
