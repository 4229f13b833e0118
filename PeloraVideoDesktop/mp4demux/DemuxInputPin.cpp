/*
 * Serves the demultiplexer's random-access reads from the upstream pin's IAsyncReader. Completing
 * the connection makes the filter load the file, and breaking it removes the output pins. Flushes
 * from upstream are passed on to the connected output pins.
 */
#include "PeloraVideoDesktop/mp4demux/DemuxInputPin.h"

#include "PeloraVideoDesktop/mp4demux/Mpeg4Demultiplexor.h"

namespace Quen::Mp4 {

using Pelora::QueryAs;

DemuxInputPin::DemuxInputPin(Mpeg4Demultiplexor& filter)
    : BasePin(filter, PINDIR_INPUT, L"Input"), demultiplexor_(filter) {}

HRESULT DemuxInputPin::BeginFlush() {
    return Pelora::Guard([&] {
        for (DemuxOutputPin* pin : demultiplexor_.ConnectedOutputPins()) pin->DeliverBeginFlush();
        return S_OK;
    });
}

HRESULT DemuxInputPin::EndFlush() {
    return Pelora::Guard([&] {
        for (DemuxOutputPin* pin : demultiplexor_.ConnectedOutputPins()) pin->DeliverEndFlush();
        return S_OK;
    });
}

HRESULT DemuxInputPin::GetMediaType(int position, Pelora::MediaType& type) {
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    type = Pelora::MediaType(MEDIATYPE_Stream);
    return S_OK;
}

// All reads are synchronous, but a source may count on having agreed an allocator.
HRESULT DemuxInputPin::Active() {
    if (!activeReader_) activeReader_ = QueryAs<IAsyncReader>(Peer());
    ALLOCATOR_PROPERTIES properties = {.cBuffers = 16, .cbBuffer = 204'800};
    // A refusal is no error: the pin becomes active all the same.
    if (activeReader_ && SUCCEEDED(activeReader_->RequestAllocator(nullptr, &properties, &allocator_)) &&
        allocator_)
        allocator_->Commit();
    return S_OK;
}

HRESULT DemuxInputPin::Inactive() {
    if (activeReader_) {
        // The flush makes reads that are still waiting upstream return. It is ended at once,
        // because later reads through the same peer would fail otherwise.
        activeReader_->BeginFlush();
        activeReader_->EndFlush();
    }
    if (allocator_) allocator_->Decommit();
    activeReader_.Reset();
    allocator_.Reset();
    return S_OK;
}

uint64_t DemuxInputPin::Size() const {
    const auto reader = QueryAs<IAsyncReader>(Peer());
    LONGLONG total = 0;
    LONGLONG available = 0;
    // A failed query counts as an empty file, as does a negative length.
    return reader && SUCCEEDED(reader->Length(&total, &available)) ? std::max<LONGLONG>(total, 0) : 0;
}

bool DemuxInputPin::ReadAt(uint64_t offset, std::span<uint8_t> destination) {
    // SyncRead takes a LONG length and a signed 64-bit position. The size is tested first, so the
    // subtraction cannot wrap.
    if (destination.size() > MAXLONG || offset > MAXLONGLONG - destination.size()) return false;
    // The peer is asked on each read, since activeReader_ is set only while the pin is active and
    // is not guarded for use by several threads.
    const auto reader = QueryAs<IAsyncReader>(Peer());
    // S_FALSE is a short read.
    return reader && reader->SyncRead(static_cast<LONGLONG>(offset), static_cast<LONG>(destination.size()),
                                      destination.data()) == S_OK;
}

HRESULT DemuxInputPin::CompleteConnect(IPin* peer) {
    return demultiplexor_.CompleteLoad(peer);
}

void DemuxInputPin::BreakConnect() {
    demultiplexor_.RemoveOutputPins();
}

}  // namespace Quen::Mp4
