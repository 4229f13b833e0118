#include "PeloraVideoDesktop/players/directshow/DynamicInputPin.h"

#include "PeloraVideoDesktop/players/directshow/VideoHeader.h"
#include "platform/directshow/BaseFilter.h"

namespace Quen::DirectShow {
namespace {

constexpr LONG kBufferCount = 5;
constexpr LONG kBufferAlignment = 16;

}  // namespace

HRESULT DynamicInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    std::lock_guard hold(Filter().FilterLock());
    if (!IsConnected()) return RendererInputPin::ReceiveConnection(connector, type);
    return Allocator() ? ResizeAllocator(*type) : S_OK;
}

HRESULT DynamicInputPin::ResizeAllocator(const AM_MEDIA_TYPE& type) {
    const std::optional<VideoHeader> header = ReadVideoHeader(type);
    if (!header) return E_ABORT;
    const int64_t rowBytes = (int64_t{header->bitmap.biBitCount} * header->bitmap.biWidth + 31) / 32 * 4;
    if (rowBytes == 0 || rowBytes > MAXLONG / header->Height()) return E_ABORT;
    // Decoders that pad their rows count the padding in the image size.
    const int64_t frameBytes = std::max<int64_t>(rowBytes * header->Height(), header->bitmap.biSizeImage);
    if (frameBytes > MAXLONG) return E_ABORT;

    ALLOCATOR_PROPERTIES wanted = {kBufferCount, static_cast<LONG>(frameBytes), kBufferAlignment, 0};
    ALLOCATOR_PROPERTIES granted = {};
    Allocator()->Decommit();
    const HRESULT resized = Allocator()->SetProperties(&wanted, &granted);
    // After a refusal the stream goes on with the old buffers, and the sender must know that.
    const HRESULT committed = Allocator()->Commit();
    return FAILED(resized) ? resized : committed;
}

}  // namespace Quen::DirectShow
