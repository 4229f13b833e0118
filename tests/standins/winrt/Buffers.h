/*
 * Holds bytes behind the WinRT buffer interfaces and pulls bytes out of an input stream. ReadToEnd
 * repeats ReadFrom until a read comes back empty, and ReadFrom lends the stream a MemoryBuffer,
 * waits for the operation and copies what ViewBytes shows.
 */
#pragma once

#include "platform/winrt/Async.h"
#include "platform/winrt/Streams.h"
#include "tests/support/Files.h"

#include <robuffer.h>

namespace Pelora::Testing {

// Tests bring their own buffers to a stream too, so this much needs nothing from the DLL.
class MemoryBuffer final
    : public WinRT::RuntimeObject<IBuffer, Windows::Storage::Streams::IBufferByteAccess> {
public:
    // A buffer made by capacity starts with length 0, so ViewBytes shows nothing of it until
    // put_Length is called.
    explicit MemoryBuffer(UINT32 capacity) : bytes_(capacity) {}
    // The length is taken from the member, not the parameter, which has been moved from by then.
    // This relies on bytes_ being declared before length_.
    explicit MemoryBuffer(Bytes bytes)
        : bytes_(std::move(bytes)), length_(static_cast<UINT32>(bytes_.size())) {}

    STDMETHODIMP get_Capacity(UINT32* capacity) override { return WinRT::Return(bytes_.size(), capacity); }
    STDMETHODIMP get_Length(UINT32* length) override { return WinRT::Return(length_, length); }
    STDMETHODIMP put_Length(UINT32 length) override {
        if (length > bytes_.size()) return E_INVALIDARG;
        length_ = length;
        return S_OK;
    }
    STDMETHODIMP Buffer(byte** bytes) override {
        *bytes = bytes_.data();
        return S_OK;
    }

private:
    Bytes bytes_;
    UINT32 length_ = 0;
};

// The valid bytes of any buffer.
inline std::span<uint8_t> ViewBytes(IBuffer* buffer) {
    byte* bytes = nullptr;
    WinRT::Call(buffer, &Windows::Storage::Streams::IBufferByteAccess::Buffer, &bytes);
    return {bytes, WinRT::Get(buffer, &IBuffer::get_Length)};
}

// One read, waited for. Throws when it fails.
inline Bytes ReadFrom(IUnknown* stream, UINT32 count, const std::stop_token& stop = {}) {
    using namespace WinRT;
    const auto filled = Wait(
        Get(stream, &IInputStream::ReadAsync, Make<MemoryBuffer>(count), count, InputStreamOptions::None),
        stop);
    // The bytes come from the buffer that the operation returns, as a stream may fill another one
    // than it was lent.
    const auto bytes = ViewBytes(filled.Get());
    return {bytes.begin(), bytes.end()};
}

inline Bytes ReadToEnd(IUnknown* stream, const std::stop_token& stop = {}) {
    Bytes all;
    for (Bytes part; !(part = ReadFrom(stream, 16384, stop)).empty();)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace Pelora::Testing
