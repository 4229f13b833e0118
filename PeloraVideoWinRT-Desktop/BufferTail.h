#pragma once

#include "platform/winrt/RuntimeObject.h"
#include "platform/winrt/Streams.h"

#include <robuffer.h>

#include <span>

namespace Pelora::WinRT {

// The room behind the first bytes of another buffer, so that a read can go on where an earlier one
// stopped without a copy. It holds that buffer, whose memory it lends.
class BufferTail final : public RuntimeObject<IBuffer, Windows::Storage::Streams::IBufferByteAccess> {
public:
    BufferTail(ComPtr<IBuffer> whole, UINT32 offset);

    STDMETHODIMP get_Capacity(UINT32* capacity) override { return Return(capacity_, capacity); }
    STDMETHODIMP get_Length(UINT32* length) override { return Return(length_.load(), length); }
    STDMETHODIMP put_Length(UINT32 length) override;
    STDMETHODIMP Buffer(byte** bytes) override;

private:
    const ComPtr<IBuffer> whole_;
    byte* const bytes_;
    const UINT32 capacity_;
    std::atomic<UINT32> length_ = 0;
};

// The whole memory of any buffer, its capacity long.
std::span<byte> ViewMemory(IBuffer* buffer);

// A stream may answer a read with a buffer of its own: its bytes are then copied into the one that
// was lent. Gives the number of bytes read.
UINT32 PlaceRead(IBuffer* answer, IBuffer* lent);

}  // namespace Pelora::WinRT
