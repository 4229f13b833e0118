#pragma once

#include "platform/MediaFoundation.h"

#include <memory>

namespace Quen::MediaSources {

// A buffer of that length, aligned to 512 bytes and with room to spare behind the data.
HRESULT CreateSampleBuffer(size_t length, ComPtr<IMFMediaBuffer>& buffer);

// Makes such buffers and uses their memory again once the pipeline has released them. A frame is
// megabytes large, and having the system page in new memory for each costs many times its read.
class MediaBufferRecycler {
public:
    // One thread at a time. The buffer holds old data; it may be released on any thread, and may
    // outlive the recycler.
    HRESULT Take(size_t length, ComPtr<IMFMediaBuffer>& buffer);

private:
    class Spares;
    class Loan;

    std::shared_ptr<Spares> spares_;
};

}  // namespace Quen::MediaSources
