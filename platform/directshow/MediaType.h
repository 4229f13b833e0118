#pragma once

#include "platform/directshow/DirectShow.h"

#include <cstdint>
#include <span>

namespace Pelora {

// An AM_MEDIA_TYPE that owns its format block. Whatever allocates throws std::bad_alloc.
class MediaType : public AM_MEDIA_TYPE {
public:
    // Fixed-size samples of one byte, no format block.
    explicit MediaType(const GUID& majorType = GUID_NULL, const GUID& subType = GUID_NULL) noexcept;
    explicit MediaType(const AM_MEDIA_TYPE& other);
    MediaType(const MediaType& other);
    MediaType(MediaType&& other) noexcept;
    MediaType& operator=(MediaType other) noexcept;
    ~MediaType();

    // Takes over, and frees, a record that an enumerator or a sample handed out.
    static MediaType Adopt(AM_MEDIA_TYPE* allocated) noexcept;

    // Gives the contents to a COM method's caller, who frees them.
    AM_MEDIA_TYPE Detach() noexcept;
    // The same in a record of its own, as enumerators and samples hand it out.
    AM_MEDIA_TYPE* DetachAllocated();

    // A new block of zeros: the header, followed by a copy of the trailer.
    template <class Header>
    Header& AllocateFormat(const GUID& formatType, std::span<const uint8_t> trailer = {}) {
        return *reinterpret_cast<Header*>(AllocateBlock(formatType, sizeof(Header), trailer));
    }

    void SetFormat(const GUID& formatType, std::span<const uint8_t> block) {
        AllocateBlock(formatType, 0, block);
    }

private:
    uint8_t* AllocateBlock(const GUID& formatType, size_t headerSize, std::span<const uint8_t> trailer);
};

std::span<const uint8_t> GetFormatBlock(const AM_MEDIA_TYPE& type);

// Null unless the block is of that format type and long enough.
template <class Header>
const Header* GetFormatAs(const AM_MEDIA_TYPE& type, const GUID& formatType) {
    const bool fits = type.formattype == formatType && GetFormatBlock(type).size() >= sizeof(Header);
    return fits ? reinterpret_cast<const Header*>(type.pbFormat) : nullptr;
}

// Compares major type, subtype, format type and block. A null id in the pattern matches anything.
bool MatchesPattern(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern);

// Calls the visitor with each type that a pin offers until it answers true; then true.
template <class Visitor>
bool AnyOfferedType(IPin* pin, Visitor&& visit) {
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(&types))) return false;
    for (AM_MEDIA_TYPE* next = nullptr; types->Next(1, &next, nullptr) == S_OK;) {
        if (visit(MediaType::Adopt(next))) return true;
    }
    return false;
}

}  // namespace Pelora
