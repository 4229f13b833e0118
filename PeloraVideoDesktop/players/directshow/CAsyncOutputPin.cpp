#include "PeloraVideoDesktop/players/directshow/CAsyncOutputPin.h"

#include "platform/MediaTime.h"
#include "platform/directshow/Allocator.h"

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

// A sample's times say which bytes to read, one byte to the second.
constexpr int64_t kHnsPerByte = kHnsPerSecond;

}  // namespace

CAsyncOutputPin::CAsyncOutputPin(BaseFilter& filter, CAsyncReadQueue& queue, const MediaType& offeredType)
    : WithInterfaces(filter, PINDIR_OUTPUT, L"Output"), queue_(queue), offeredType_(offeredType) {}

void* CAsyncOutputPin::FindInterface(REFIID id) {
    if (id == __uuidof(IAsyncReader)) wasAskedForReader_ = true;
    return WithInterfaces::FindInterface(id);
}

HRESULT CAsyncOutputPin::GetMediaType(int position, MediaType& type) {
    if (position != 0) return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
    type = offeredType_;
    return S_OK;
}

HRESULT CAsyncOutputPin::CheckMediaType(const AM_MEDIA_TYPE& type) {
    const bool isSubtypeRight = offeredType_.subtype == GUID_NULL || type.subtype == offeredType_.subtype;
    return type.majortype == offeredType_.majortype && isSubtypeRight ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::CheckConnect(IPin* peer) {
    wasAskedForReader_ = false;
    return BasePin::CheckConnect(peer);
}

HRESULT CAsyncOutputPin::CompleteConnect(IPin*) {
    return wasAskedForReader_ ? S_OK : VFW_E_NO_TRANSPORT;
}

HRESULT CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                          IMemAllocator** actual) {
    if (!preferred || !properties || !actual) return E_POINTER;
    *actual = nullptr;
    if (!SuitsStream(properties->cbAlign)) properties->cbAlign = queue_.Stream().Alignment();
    ComPtr<IMemAllocator> allocator = preferred;
    if (FAILED(Configure(allocator.Get(), *properties))) {
        RETURN_IF_FAILED(CreateMemoryAllocator(allocator));
        RETURN_IF_FAILED(Configure(allocator.Get(), *properties));
    }
    *actual = allocator.Detach();
    return S_OK;
}

bool CAsyncOutputPin::SuitsStream(LONG alignment) const {
    return alignment != 0 && alignment % queue_.Stream().Alignment() == 0;
}

HRESULT CAsyncOutputPin::Configure(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& properties) const {
    ALLOCATOR_PROPERTIES granted = {};
    RETURN_IF_FAILED(allocator->SetProperties(&properties, &granted));
    return SuitsStream(granted.cbAlign) ? S_OK : VFW_E_BADALIGN;
}

// Cuts a read that passes the end of the stream, and the sample's stop time with it.
HRESULT CAsyncOutputPin::DescribeRead(IMediaSample* sample, CAsyncReadRequest& request) const {
    if (!sample) return E_POINTER;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    RETURN_IF_FAILED(sample->GetTime(&start, &stop));
    int64_t span = 0;
    if (__builtin_sub_overflow(stop, start, &span) || span < 0) return E_INVALIDARG;

    const int64_t alignment = queue_.Stream().Alignment();
    const int64_t end = (queue_.Stream().Size() + alignment - 1) / alignment * alignment;
    const int64_t position = start / kHnsPerByte;
    int64_t length = span / kHnsPerByte;
    if (position + length > end) {
        length = std::max<int64_t>(end - position, 0);
        stop = end * kHnsPerByte;
        sample->SetTime(&start, &stop);
    }
    if (length > sample->GetSize()) return VFW_E_BUFFER_OVERFLOW;
    request = {.position = position, .length = static_cast<int32_t>(length), .sample = sample};
    return sample->GetPointer(&request.buffer);
}

HRESULT CAsyncOutputPin::Request(IMediaSample* sample, DWORD_PTR user) {
    CAsyncReadRequest request;
    RETURN_IF_FAILED(DescribeRead(sample, request));
    request.user = user;
    return queue_.Enqueue(request);
}

HRESULT CAsyncOutputPin::WaitForNext(DWORD milliseconds, IMediaSample** sample, DWORD_PTR* user) {
    if (!sample || !user) return E_POINTER;
    CAsyncReadRequest request;
    const HRESULT result = queue_.WaitForNext(milliseconds, request);
    if (SUCCEEDED(result)) request.sample->SetActualDataLength(request.length);
    *sample = request.sample;
    *user = request.user;
    return result;
}

HRESULT CAsyncOutputPin::SyncReadAligned(IMediaSample* sample) {
    CAsyncReadRequest request;
    RETURN_IF_FAILED(DescribeRead(sample, request));
    if (!queue_.IsAligned(request)) return VFW_E_BADALIGN;
    const HRESULT result = queue_.Complete(request);
    sample->SetActualDataLength(request.length);
    return result;
}

HRESULT CAsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
    if (length < 0) return E_INVALIDARG;
    if (!buffer && length > 0) return E_POINTER;
    CAsyncReadRequest request = {.position = position, .length = length, .buffer = buffer};
    return queue_.Complete(request);
}

HRESULT CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available) {
    if (!total) return E_POINTER;
    *total = queue_.Stream().Size(available);
    return S_OK;
}

HRESULT CAsyncOutputPin::BeginFlush() {
    queue_.BeginFlush();
    return S_OK;
}

HRESULT CAsyncOutputPin::EndFlush() {
    queue_.EndFlush();
    return S_OK;
}

}  // namespace Quen::DirectShow
