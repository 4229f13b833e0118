#pragma once

#include "PeloraVideoDesktop/players/directshow/CAsyncStream.h"
#include "platform/Lock.h"

#include <vector>

namespace Quen::DirectShow {

// Shared, because a parser may still read after the player has let go.
using SourceBuffer = std::shared_ptr<std::vector<uint8_t>>;

// A stream over memory whose bytes can be made to arrive at a limited rate.
class CMemStream final : public CAsyncStream {
public:
    static constexpr uint32_t kUnlimitedRate = UINT32_MAX;

    explicit CMemStream(SourceBuffer bytes, uint32_t kilobytesPerSecond = kUnlimitedRate);

    HRESULT SetPointer(int64_t position) override;
    HRESULT Read(uint8_t* buffer, uint32_t byteCount, bool isAligned, uint32_t& bytesRead) override;
    int64_t Size(int64_t* available) override;
    int32_t Alignment() override { return 1; }
    void Lock() override { lock_.lock(); }
    void Unlock() override { lock_.unlock(); }

private:
    // How much longer it takes until the bytes up to that position have arrived.
    int64_t MillisecondsUntilArrival(int64_t end) const;
    int64_t ElapsedMilliseconds() const;

    const SourceBuffer bytes_;
    const int64_t length_;
    const uint32_t bytesPerMillisecond_;
    const uint64_t startMilliseconds_ = GetTickCount64();
    Pelora::CriticalSection lock_;
    int64_t position_ = 0;
};

}  // namespace Quen::DirectShow
