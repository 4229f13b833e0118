/*
 * Locks media buffers for the lifetime of an object and creates samples with a memory buffer
 * attached. The lock's result_ decides whether the destructor unlocks.
 */
#include "platform/MediaFoundation.h"

namespace Pelora {

MediaBufferLock::MediaBufferLock(IMFMediaBuffer* buffer) : buffer_(buffer) {
    if (buffer_) Lock();
}

MediaBufferLock::MediaBufferLock(IMFSample* sample) {
    // A null sample leaves result_ at E_POINTER, so neither Lock nor Unlock touches the null
    // buffer.
    if (sample) result_ = sample->ConvertToContiguousBuffer(&buffer_);
    if (SUCCEEDED(result_)) Lock();
}

MediaBufferLock::~MediaBufferLock() {
    if (SUCCEEDED(result_)) buffer_->Unlock();
}

void MediaBufferLock::Lock() {
    result_ = buffer_->Lock(&bytes_, &capacity_, &length_);
    if (SUCCEEDED(result_)) return;
    bytes_ = nullptr;
    capacity_ = length_ = 0;
}

HRESULT CreateSampleWithBuffer(DWORD capacity, ComPtr<IMFSample>& sample) {
    ComPtr<IMFMediaBuffer> buffer;
    ComPtr<IMFSample> created;
    RETURN_IF_FAILED(MFCreateMemoryBuffer(capacity, &buffer));
    RETURN_IF_FAILED(MFCreateSample(&created));
    RETURN_IF_FAILED(created->AddBuffer(buffer.Get()));
    // Assigned last, so a failed step leaves the caller's pointer as it was.
    sample = std::move(created);
    return S_OK;
}

}  // namespace Pelora
