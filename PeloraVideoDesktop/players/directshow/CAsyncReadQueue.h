#pragma once

#include "PeloraVideoDesktop/players/directshow/CAsyncStream.h"
#include "platform/Thread.h"
#include "platform/directshow/DirectShow.h"

#include <condition_variable>
#include <list>
#include <mutex>

namespace Quen::DirectShow {

struct CAsyncReadRequest {
    int64_t position = 0;
    int32_t length = 0;  // afterwards the bytes read
    uint8_t* buffer = nullptr;
    IMediaSample* sample = nullptr;  // the requester keeps its reference until it gets the sample back
    DWORD_PTR user = 0;
    HRESULT result = VFW_E_TIMEOUT;  // stays so when a flush comes first
};

// Serves reads of a stream, at once or on a thread that starts with the first queued request.
class CAsyncReadQueue {
public:
    explicit CAsyncReadQueue(std::shared_ptr<CAsyncStream> stream) : stream_(std::move(stream)) {}
    ~CAsyncReadQueue();

    CAsyncStream& Stream() const { return *stream_; }
    bool IsAligned(const CAsyncReadRequest& request) const;

    // Reads on the calling thread. S_FALSE when the stream ends first.
    HRESULT Complete(CAsyncReadRequest& request) const;

    HRESULT Enqueue(const CAsyncReadRequest& request) noexcept;
    // The result of the request that it fills in; without one VFW_E_TIMEOUT, or VFW_E_WRONG_STATE during
    // a flush.
    HRESULT WaitForNext(DWORD milliseconds, CAsyncReadRequest& request);

    // Returns when no read is under way any more.
    void BeginFlush();
    void EndFlush();

private:
    void Serve();

    const std::shared_ptr<CAsyncStream> stream_;

    std::mutex lock_;  // guards everything below
    std::condition_variable changed_;
    // A request is spliced from list to list, so nothing can fail once it is queued.
    std::list<CAsyncReadRequest> waiting_;
    std::list<CAsyncReadRequest> reading_;
    std::list<CAsyncReadRequest> done_;
    bool isFlushing_ = false;
    bool isStopping_ = false;
    Pelora::Thread worker_;
};

}  // namespace Quen::DirectShow
