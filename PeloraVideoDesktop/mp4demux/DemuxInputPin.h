#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"
#include "platform/directshow/BasePin.h"

namespace Quen::Mp4 {

class Mpeg4Demultiplexor;

// Pulls the file's bytes from the upstream pin, for any number of threads at once.
class DemuxInputPin final : public Pelora::BasePin, public AtomReader {
public:
    explicit DemuxInputPin(Mpeg4Demultiplexor& filter);

    STDMETHODIMP EndOfStream() override { return S_OK; }
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT GetMediaType(int position, Pelora::MediaType& type) override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT Active() override;
    HRESULT Inactive() override;

    uint64_t Size() const override;
    bool ReadAt(uint64_t offset, std::span<uint8_t> destination) override;

private:
    HRESULT CompleteConnect(IPin* peer) override;
    void BreakConnect() override;

    Mpeg4Demultiplexor& demultiplexor_;
    // Only while the pin is active.
    ComPtr<IAsyncReader> activeReader_;
    ComPtr<IMemAllocator> allocator_;
};

}  // namespace Quen::Mp4
