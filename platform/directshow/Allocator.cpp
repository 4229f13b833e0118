/*
 * Implements a DirectShow allocator that hands out fixed-size samples from one memory block.
 * SetProperties stores the sizes, Commit allocates the block and its samples, and GetBuffer and
 * ReleaseBuffer then move samples out of and into a free list. Decommit stops the handing out and
 * wakes waiting threads, but the memory goes only when the last sample is back. One mutex guards
 * this state.
 */
#include "platform/directshow/Allocator.h"

#include "platform/directshow/PooledSample.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace Pelora {
namespace {

// The buffers lie in one block of whole pages, which take no memory until they are written.
constexpr LONG kPageBlockAlignment = 0x10000;
constexpr LONG kCacheLineSize = 64;

struct PageFreer {
    void operator()(BYTE* pages) const { VirtualFree(pages, 0, MEM_RELEASE); }
};

class MemoryAllocator final : public ComObject<IMemAllocator> {
public:
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* wanted, ALLOCATOR_PROPERTIES* actual) override {
        if (!wanted || !actual) return E_POINTER;
        // The remainder test admits the powers of two up to 65536: 16 passes, while 3 leaves 1 and
        // is refused.
        if (wanted->cbAlign < 1 || kPageBlockAlignment % wanted->cbAlign != 0) return VFW_E_BADALIGN;
        if (wanted->cBuffers < 0 || wanted->cbBuffer < 0 || wanted->cbPrefix < 0) return E_INVALIDARG;
        std::lock_guard hold(lock_);
        if (isCommitted_) return VFW_E_ALREADY_COMMITTED;
        // Not committed, yet samples remain: some are still out, and their memory has the old
        // sizes.
        if (!samples_.empty()) return VFW_E_BUFFERS_OUTSTANDING;
        *actual = properties_ = *wanted;
        return S_OK;
    }

    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override {
        if (!properties) return E_POINTER;
        std::lock_guard hold(lock_);
        *properties = properties_;
        return S_OK;
    }

    // Buffers that were still out at the last Decommit have kept the pool alive.
    STDMETHODIMP Commit() override {
        std::lock_guard hold(lock_);
        if (properties_.cBuffers == 0 || properties_.cbBuffer == 0) return VFW_E_SIZENOTSET;
        if (samples_.empty()) RETURN_IF_FAILED(Guard([&] { return AllocateSamples(); }));
        isCommitted_ = true;
        return S_OK;
    }

    STDMETHODIMP Decommit() override {
        std::lock_guard hold(lock_);
        isCommitted_ = false;
        FreeUnlessInUse();
        changed_.notify_all();
        return S_OK;
    }

    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) override {
        if (!sample) return E_POINTER;
        *sample = nullptr;
        std::unique_lock hold(lock_);
        if (!(flags & AM_GBF_NOWAIT))
            changed_.wait(hold, [this] { return !isCommitted_ || !freeSamples_.empty(); });
        // The wait ends on a free buffer or on Decommit. The latter is tested first, so a stopping
        // stream gets an error and no buffer.
        if (!isCommitted_) return VFW_E_NOT_COMMITTED;
        if (freeSamples_.empty()) return VFW_E_TIMEOUT;
        *sample = freeSamples_.back();
        freeSamples_.pop_back();
        (*sample)->AddRef();
        return S_OK;
    }

    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override {
        if (!sample) return E_POINTER;
        std::lock_guard hold(lock_);
        // Does not allocate, as AllocateSamples already grew the list to the full count. After a
        // Decommit the last sample to come back is destroyed by FreeUnlessInUse, so it must not be
        // touched afterwards.
        freeSamples_.push_back(sample);
        FreeUnlessInUse();
        changed_.notify_one();
        return S_OK;
    }

private:
    HRESULT AllocateSamples() {
        const size_t alignment = std::max(properties_.cbAlign, kCacheLineSize);
        // Rounds up to a multiple of the alignment: with alignment 64, a prefix of 16 and a buffer
        // of 100, 179 / 64 * 64 gives 128. The prefix starts on the boundary, and the data follows
        // it.
        const size_t stride =
            (alignment - 1 + properties_.cbPrefix + properties_.cbBuffer) / alignment * alignment;
        const size_t count = properties_.cBuffers;
        std::unique_ptr<BYTE, PageFreer> pages(static_cast<BYTE*>(
            VirtualAlloc(nullptr, count * stride, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)));
        if (!pages) return E_OUTOFMEMORY;

        // Built in locals, so that an exception from a push_back leaves the members as they were.
        std::vector<std::unique_ptr<PooledSample>> samples;
        std::vector<IMediaSample*> freeSamples;
        for (size_t index = 0; index < count; ++index) {
            BYTE* const bytes = pages.get() + index * stride + properties_.cbPrefix;
            samples.push_back(std::make_unique<PooledSample>(*this, bytes, properties_.cbBuffer));
            freeSamples.push_back(samples.back().get());
        }
        pages_ = std::move(pages);
        samples_ = std::move(samples);
        freeSamples_ = std::move(freeSamples);
        return S_OK;
    }

    void FreeUnlessInUse() {
        // Equal counts mean that no sample is out.
        if (isCommitted_ || freeSamples_.size() != samples_.size()) return;
        freeSamples_.clear();
        samples_.clear();
        pages_.reset();
    }

    std::mutex lock_;  // innermost
    std::condition_variable changed_;
    ALLOCATOR_PROPERTIES properties_ = {};
    bool isCommitted_ = false;
    // Declared before the samples that point into it, so it is destroyed after them.
    std::unique_ptr<BYTE, PageFreer> pages_;
    std::vector<std::unique_ptr<PooledSample>> samples_;
    std::vector<IMediaSample*> freeSamples_;  // has room for all of them
};

}  // namespace

HRESULT CreateMemoryAllocator(ComPtr<IMemAllocator>& allocator) noexcept {
    allocator = QueryAs<IMemAllocator>(MakeCom<MemoryAllocator>());
    return allocator ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Pelora
