/*
 * Stores bytes in a fixed block so that no write straddles its end, and stitches the two regions
 * together only when a Peek spans both. Peek exposes bytes without removing them and Consume
 * removes them. Each call takes the mutex by itself, so a Peek and its Consume are not one atomic
 * step.
 */
#include "PeloraVideoDesktop/transforms/AudioRingBuffer.h"

#include <algorithm>
#include <utility>

namespace Quen {

AudioRingBuffer::AudioRingBuffer(size_t capacity)
    : capacity_(capacity),
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(capacity)),
      joined_(std::make_unique_for_overwrite<uint8_t[]>(capacity)) {}

size_t AudioRingBuffer::Write(std::span<const uint8_t> data) {
    std::lock_guard hold(mutex_);
    const size_t spaceBeforeRead = read_ - wrap_;
    const size_t spaceAfterWrite = capacity_ - write_;
    // Once the gap before the unread bytes is the larger one, writing moves there and stays until
    // Consume has emptied the main region. With capacity 100, read_ 60 and write_ 90, a write of
    // 20 lands at 0 and sets wrap_ to 20.
    if (spaceAfterWrite < spaceBeforeRead) isWrapped_ = true;
    if (data.size() > (isWrapped_ ? spaceBeforeRead : spaceAfterWrite)) return 0;

    size_t& end = isWrapped_ ? wrap_ : write_;
    std::ranges::copy(data, buffer_.get() + end);
    end += data.size();
    return data.size();
}

const uint8_t* AudioRingBuffer::Peek(size_t length) {
    std::lock_guard hold(mutex_);
    if (length > MainSize() + wrap_) return nullptr;
    const uint8_t* oldest = buffer_.get() + read_;
    if (length <= MainSize()) return oldest;
    std::copy_n(buffer_.get(), length - MainSize(), std::copy_n(oldest, MainSize(), joined_.get()));
    return joined_.get();
}

bool AudioRingBuffer::Consume(size_t length) {
    std::lock_guard hold(mutex_);
    if (length > MainSize() + wrap_) return false;
    if (length < MainSize()) {
        read_ += length;
        return true;
    }
    // The second region becomes the main one. In the example at Write, consuming 40 takes 30 from
    // the main region and 10 from the second, which leaves read_ at 10 and write_ at 20.
    read_ = length - MainSize();
    write_ = std::exchange(wrap_, 0);
    isWrapped_ = false;
    return true;
}

void AudioRingBuffer::Reset() {
    std::lock_guard hold(mutex_);
    read_ = write_ = wrap_ = 0;
    isWrapped_ = false;
}

size_t AudioRingBuffer::FillLevel() const {
    std::lock_guard hold(mutex_);
    return MainSize() + wrap_;
}

}  // namespace Quen
