#pragma once

#include "platform/Win32.h"

#include <cstdint>

namespace Quen::DirectShow {

// The bytes behind a CAsyncReader. Lock keeps a SetPointer and its Read together.
class CAsyncStream {
public:
    virtual ~CAsyncStream() = default;

    // S_FALSE for a position outside the stream; its end is inside.
    virtual HRESULT SetPointer(int64_t position) = 0;
    // Stops at the end of the stream.
    virtual HRESULT Read(uint8_t* buffer, uint32_t byteCount, bool isAligned, uint32_t& bytesRead) = 0;
    // The total length, and how much of it can be read without waiting.
    virtual int64_t Size(int64_t* available = nullptr) = 0;
    virtual int32_t Alignment() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

}  // namespace Quen::DirectShow
