/*
 * Lends the rest of a buffer as a buffer of its own, and brings a stream's answer back into the
 * memory that was lent.
 */
#include "PeloraVideoWinRT-Desktop/BufferTail.h"

#include <algorithm>
#include <cstring>

namespace Pelora::WinRT {

using Windows::Storage::Streams::IBufferByteAccess;

// The offset must not exceed the capacity. With 4096 bytes and offset 1000, the tail starts at
// byte 1000 and holds 3096.
BufferTail::BufferTail(ComPtr<IBuffer> whole, UINT32 offset)
    : whole_(std::move(whole)),
      bytes_(ViewMemory(whole_.Get()).subspan(offset).data()),
      capacity_(Get(whole_, &IBuffer::get_Capacity) - offset) {}

HRESULT BufferTail::put_Length(UINT32 length) {
    if (length > capacity_) return E_INVALIDARG;
    // Only the tail's length changes; the whole buffer keeps its own.
    length_ = length;
    return S_OK;
}

HRESULT BufferTail::Buffer(byte** bytes) {
    if (!bytes) return E_POINTER;
    *bytes = bytes_;
    return S_OK;
}

std::span<byte> ViewMemory(IBuffer* buffer) {
    byte* bytes = nullptr;
    Call(buffer, &IBufferByteAccess::Buffer, &bytes);
    // The span holds no reference, so the buffer must outlive it.
    return {bytes, Get(buffer, &IBuffer::get_Capacity)};
}

UINT32 PlaceRead(IBuffer* answer, IBuffer* lent) {
    const UINT32 length = Get(answer, &IBuffer::get_Length);
    if (IsSameObject(answer, lent)) return length;
    const std::span<byte> source = ViewMemory(answer);
    const std::span<byte> target = ViewMemory(lent);
    // Checked before copying, so a refused answer leaves the lent buffer unchanged.
    if (length > std::min(source.size(), target.size())) throw HResultError{E_BOUNDS};
    std::memmove(target.data(), source.data(), length);
    Call(lent, &IBuffer::put_Length, length);
    return length;
}

}  // namespace Pelora::WinRT
