#include "PeloraVideoDesktop/players/directshow/CMemStream.h"

#include <algorithm>

namespace Quen::DirectShow {

CMemStream::CMemStream(SourceBuffer bytes, uint32_t kilobytesPerSecond)
    : bytes_(std::move(bytes)),
      length_(std::ssize(*bytes_)),
      bytesPerMillisecond_(std::max(kilobytesPerSecond, 1u)) {}

HRESULT CMemStream::SetPointer(int64_t position) {
    if (position < 0 || position > length_) return S_FALSE;
    std::lock_guard hold(lock_);
    position_ = position;
    return S_OK;
}

HRESULT CMemStream::Read(uint8_t* buffer, uint32_t byteCount, bool, uint32_t& bytesRead) {
    std::lock_guard hold(lock_);
    bytesRead = static_cast<uint32_t>(std::min<int64_t>(byteCount, length_ - position_));
    if (const int64_t delay = MillisecondsUntilArrival(position_ + bytesRead); delay > 0) {
        Sleep(static_cast<DWORD>(delay));
    }
    std::copy_n(bytes_->data() + position_, bytesRead, buffer);
    position_ += bytesRead;
    return S_OK;
}

int64_t CMemStream::Size(int64_t* available) {
    if (available) {
        const bool hasArrived = MillisecondsUntilArrival(length_) <= 0;
        *available = hasArrived ? length_ : std::min(length_, ElapsedMilliseconds() * bytesPerMillisecond_);
    }
    return length_;
}

int64_t CMemStream::MillisecondsUntilArrival(int64_t end) const {
    return bytesPerMillisecond_ == kUnlimitedRate ? 0 : end / bytesPerMillisecond_ - ElapsedMilliseconds();
}

int64_t CMemStream::ElapsedMilliseconds() const {
    return static_cast<int64_t>(GetTickCount64() - startMilliseconds_);
}

}  // namespace Quen::DirectShow
