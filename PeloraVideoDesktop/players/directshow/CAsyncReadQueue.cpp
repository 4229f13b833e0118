#include "PeloraVideoDesktop/players/directshow/CAsyncReadQueue.h"

#include <system_error>

namespace Quen::DirectShow {

CAsyncReadQueue::~CAsyncReadQueue() {
    {
        std::lock_guard hold(lock_);
        isStopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool CAsyncReadQueue::IsAligned(const CAsyncReadRequest& request) const {
    const int32_t alignment = stream_->Alignment();
    return request.position % alignment == 0 && request.length % alignment == 0 &&
           reinterpret_cast<intptr_t>(request.buffer) % alignment == 0;
}

HRESULT CAsyncReadQueue::Complete(CAsyncReadRequest& request) const {
    const auto wanted = static_cast<uint32_t>(request.length);
    uint32_t bytesRead = 0;
    stream_->Lock();
    HRESULT result = stream_->SetPointer(request.position);
    if (result == S_OK) result = stream_->Read(request.buffer, wanted, IsAligned(request), bytesRead);
    stream_->Unlock();
    request.length = static_cast<int32_t>(bytesRead);
    request.result = result == S_OK && bytesRead < wanted ? S_FALSE : result;
    return request.result;
}

HRESULT CAsyncReadQueue::Enqueue(const CAsyncReadRequest& request) noexcept {
    if (!IsAligned(request)) return VFW_E_BADALIGN;
    return Pelora::Guard([&]() -> HRESULT {
        std::lock_guard hold(lock_);
        if (isFlushing_) return VFW_E_WRONG_STATE;
        try {
            if (!worker_.joinable()) worker_ = Pelora::Thread([this] { Serve(); });
        } catch (const std::system_error&) {
            const DWORD error = GetLastError();
            return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
        }
        waiting_.push_back(request);
        changed_.notify_all();
        return S_OK;
    });
}

void CAsyncReadQueue::Serve() {
    std::unique_lock hold(lock_);
    while (true) {
        changed_.wait(hold, [&] { return isStopping_ || !waiting_.empty(); });
        if (isStopping_) return;
        reading_.splice(reading_.end(), waiting_, waiting_.begin());
        CAsyncReadRequest& request = reading_.front();
        hold.unlock();
        Complete(request);
        hold.lock();
        done_.splice(done_.end(), reading_);
        changed_.notify_all();
    }
}

HRESULT CAsyncReadQueue::WaitForNext(DWORD milliseconds, CAsyncReadRequest& request) {
    std::unique_lock hold(lock_);
    const auto hasAnswer = [&] { return !done_.empty() || (isFlushing_ && reading_.empty()); };
    if (milliseconds == INFINITE) changed_.wait(hold, hasAnswer);
    if (!changed_.wait_for(hold, std::chrono::milliseconds(milliseconds), hasAnswer)) return VFW_E_TIMEOUT;
    if (done_.empty()) return VFW_E_WRONG_STATE;
    request = done_.front();
    done_.pop_front();
    if (request.result != S_FALSE) return request.result;
    return request.position + request.length == stream_->Size() ? S_OK : E_FAIL;
}

void CAsyncReadQueue::BeginFlush() {
    std::unique_lock hold(lock_);
    isFlushing_ = true;
    done_.splice(done_.end(), waiting_);
    changed_.notify_all();
    changed_.wait(hold, [&] { return reading_.empty(); });
}

void CAsyncReadQueue::EndFlush() {
    std::lock_guard hold(lock_);
    isFlushing_ = false;
}

}  // namespace Quen::DirectShow
