/*
 * Lends out sample buffers and gets their memory back through the wrapper's destructor. Take pops
 * a spare or allocates, sets the length and wraps the memory in a Loan; the last release of that
 * Loan pushes the memory onto the spares. The spares have their own mutex, because that release
 * may come on any thread.
 */
#include "PeloraVideoDesktop/movsource/MediaBufferRecycler.h"

#include <array>
#include <mutex>

namespace Quen::MediaSources {
namespace {

constexpr size_t kBufferSlack = 8192;
constexpr size_t kMostSpares = 16;

bool HasRoomFor(IMFMediaBuffer* buffer, size_t length) {
    DWORD capacity = 0;
    return SUCCEEDED(buffer->GetMaxLength(&capacity)) && length + kBufferSlack <= capacity;
}

}  // namespace

class MediaBufferRecycler::Spares {
public:
    void Push(ComPtr<IMFMediaBuffer> buffer) {
        std::lock_guard hold(mutex_);
        // Slots from count_ upwards are empty, so the swap leaves nothing behind in the parameter.
        // When all 16 are taken, the parameter frees the buffer on return.
        if (count_ < buffers_.size()) buffers_[count_++].Swap(buffer);
    }

    ComPtr<IMFMediaBuffer> Pop() {
        std::lock_guard hold(mutex_);
        return count_ > 0 ? std::move(buffers_[--count_]) : nullptr;
    }

private:
    std::mutex mutex_;
    std::array<ComPtr<IMFMediaBuffer>, kMostSpares> buffers_;
    size_t count_ = 0;
};

// Stands for a buffer while the pipeline has it; its last release tells that the buffer is free.
class MediaBufferRecycler::Loan final : public Pelora::ComObject<IMFMediaBuffer> {
public:
    Loan(ComPtr<IMFMediaBuffer> buffer, std::weak_ptr<Spares> spares)
        : buffer_(std::move(buffer)), spares_(std::move(spares)) {}

    STDMETHODIMP Lock(BYTE** bytes, DWORD* capacity, DWORD* length) override {
        return buffer_->Lock(bytes, capacity, length);
    }
    STDMETHODIMP Unlock() override { return buffer_->Unlock(); }
    STDMETHODIMP GetCurrentLength(DWORD* length) override { return buffer_->GetCurrentLength(length); }
    STDMETHODIMP SetCurrentLength(DWORD length) override { return buffer_->SetCurrentLength(length); }
    STDMETHODIMP GetMaxLength(DWORD* capacity) override { return buffer_->GetMaxLength(capacity); }

private:
    ~Loan() override {
        // Once the recycler is gone the weak pointer is empty, and the memory is freed with
        // buffer_.
        if (const auto spares = spares_.lock()) spares->Push(std::move(buffer_));
    }

    ComPtr<IMFMediaBuffer> buffer_;
    const std::weak_ptr<Spares> spares_;
};

HRESULT CreateSampleBuffer(size_t length, ComPtr<IMFMediaBuffer>& buffer) {
    // Keeps the sum below within a DWORD: INT32_MAX + 8192 is 2147491839.
    if (length > INT32_MAX) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(MFCreateAlignedMemoryBuffer(static_cast<DWORD>(length + kBufferSlack),
                                                 MF_512_BYTE_ALIGNMENT, &buffer));
    return buffer->SetCurrentLength(static_cast<DWORD>(length));
}

HRESULT MediaBufferRecycler::Take(size_t length, ComPtr<IMFMediaBuffer>& buffer) {
    if (!spares_) spares_ = Pelora::MakeShared<Spares>();
    if (!spares_) return E_OUTOFMEMORY;
    // The most recently released buffer comes first. If it is too small it is replaced, not put
    // back. For 1000000 bytes a new one is made for 1250000 plus the slack, and later serves any
    // length up to 1250000.
    ComPtr<IMFMediaBuffer> memory = spares_->Pop();
    // Frames differ in size; with a quarter to spare, a buffer is seldom outgrown.
    if (!memory || !HasRoomFor(memory.Get(), length))
        RETURN_IF_FAILED(CreateSampleBuffer(length + length / 4, memory));
    // A new buffer has its length set with the extra quarter, and a spare still has that of its
    // last frame.
    RETURN_IF_FAILED(memory->SetCurrentLength(static_cast<DWORD>(length)));
    buffer = Pelora::MakeCom<Loan>(std::move(memory), spares_);
    return buffer ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Quen::MediaSources
