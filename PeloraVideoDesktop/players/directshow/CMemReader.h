#pragma once

#include "PeloraVideoDesktop/players/directshow/CAsyncOutputPin.h"
#include "PeloraVideoDesktop/players/directshow/CMemStream.h"
#include "platform/directshow/BaseFilter.h"

namespace Quen::DirectShow {

// A source filter whose one pin offers IAsyncReader over a stream.
class CAsyncReader : public Pelora::BaseFilter {
public:
    static constexpr CLSID kClassId = {
        0xC553F2C0, 0x1529, 0x11D0, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

    CAsyncReader(std::shared_ptr<CAsyncStream> stream, Pelora::MediaType type)
        : BaseFilter(kClassId),
          type_(std::move(type)),
          queue_(std::move(stream)),
          pin_(*this, queue_, type_) {}

    int GetPinCount() override { return 1; }
    Pelora::BasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }

private:
    const Pelora::MediaType type_;
    CAsyncReadQueue queue_;
    CAsyncOutputPin pin_;
};

// The source of a graph that plays from memory. Only the player makes one, so it has nothing to register.
class CMemReader final : public Pelora::WithInterfaces<CAsyncReader, IAMovieSetup> {
public:
    CMemReader(SourceBuffer bytes, Pelora::MediaType type)
        : WithInterfaces(std::make_shared<CMemStream>(std::move(bytes)), std::move(type)) {}

    STDMETHODIMP Register() override { return S_OK; }
    STDMETHODIMP Unregister() override { return S_OK; }
};

}  // namespace Quen::DirectShow
