#pragma once

#include "platform/ByteSource.h"
#include "platform/Lock.h"
#include "platform/MediaFoundation.h"

namespace Quen::MediaSources {

// The file behind a MOV media source, read synchronously.
class CMFByteStream final : public Pelora::ComObject<IMFAsyncCallback>, public Pelora::ByteSource {
public:
    static HRESULT CreateInstance(CMFByteStream** stream);

    // Takes a path, or a URL that starts with "file:///".
    HRESULT Open(const wchar_t* url, DWORD* capabilities);
    void Close();
    HRESULT Rewind();
    HRESULT SeekRelative(int64_t distance);

    // ByteSource
    uint64_t Size() const override;
    bool ReadAt(uint64_t offset, std::span<uint8_t> destination) override;

    // IMFAsyncCallback
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(IMFAsyncResult*) override { return E_NOTIMPL; }

private:
    HRESULT Seek(int64_t distance, DWORD origin);

    mutable Pelora::CriticalSection lock_;
    Pelora::UniqueHandle file_;
    uint64_t size_ = 0;  // cannot change, since the file is not shared with writers
};

}  // namespace Quen::MediaSources
