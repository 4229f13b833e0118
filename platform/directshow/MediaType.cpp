/*
 * Manages who owns the format block and the pUnk reference of an AM_MEDIA_TYPE. Copies get a new
 * block from AllocateBlock, while moves go through Detach and leave zeros behind. Blocks come from
 * the COM task allocator, because they may pass to callers who free them with it.
 */
#include "platform/directshow/MediaType.h"

#include <algorithm>

namespace Pelora {

MediaType::MediaType(const GUID& majorType, const GUID& subType) noexcept
    : AM_MEDIA_TYPE{.majortype = majorType, .subtype = subType, .bFixedSizeSamples = TRUE, .lSampleSize = 1} {
}

MediaType::MediaType(const AM_MEDIA_TYPE& other) : MediaType(other.majortype, other.subtype) {
    bFixedSizeSamples = other.bFixedSizeSamples;
    bTemporalCompression = other.bTemporalCompression;
    lSampleSize = other.lSampleSize;
    // If this throws, the destructor still runs, since the delegated constructor has finished.
    // pUnk is set only afterwards, so no reference is released that was never added.
    SetFormat(other.formattype, GetFormatBlock(other));
    pUnk = other.pUnk;
    if (pUnk) pUnk->AddRef();
}

MediaType::MediaType(const MediaType& other) : MediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

MediaType::MediaType(MediaType&& other) noexcept : AM_MEDIA_TYPE(other.Detach()) {}

MediaType& MediaType::operator=(MediaType other) noexcept {
    // The parameter is already a copy, so nothing can fail here, and it frees the old contents
    // when it goes.
    std::swap<AM_MEDIA_TYPE>(*this, other);
    return *this;
}

MediaType::~MediaType() {
    CoTaskMemFree(pbFormat);
    if (pUnk) pUnk->Release();
}

MediaType MediaType::Adopt(AM_MEDIA_TYPE* allocated) noexcept {
    const TaskMemory<AM_MEDIA_TYPE> record(allocated);
    MediaType type;
    // Moves the block and pUnk over as plain pointers; only the record around them is then freed.
    // A null record gives an empty type.
    if (record) static_cast<AM_MEDIA_TYPE&>(type) = *record;
    return type;
}

AM_MEDIA_TYPE MediaType::Detach() noexcept {
    return std::exchange<AM_MEDIA_TYPE>(*this, {});
}

AM_MEDIA_TYPE* MediaType::DetachAllocated() {
    // Allocated before Detach, so that on failure the contents still have an owner.
    auto* record = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!record) throw std::bad_alloc();
    *record = Detach();
    return record;
}

uint8_t* MediaType::AllocateBlock(const GUID& formatType, size_t headerSize,
                                  std::span<const uint8_t> trailer) {
    const size_t size = headerSize + trailer.size();
    uint8_t* block = nullptr;
    if (size > 0) {
        if (size <= MAXLONG) block = static_cast<uint8_t*>(CoTaskMemAlloc(size));
        if (!block) throw std::bad_alloc();
        // A header of 48 bytes and a trailer of 12 make 60: zeros up to offset 48, then the
        // trailer.
        std::ranges::copy(trailer, std::fill_n(block, headerSize, uint8_t{0}));
    }
    // The old block goes last, so the trailer may lie inside it, and a failed allocation changes
    // nothing.
    CoTaskMemFree(std::exchange(pbFormat, block));
    cbFormat = static_cast<ULONG>(size);
    formattype = formatType;
    return block;
}

std::span<const uint8_t> GetFormatBlock(const AM_MEDIA_TYPE& type) {
    // A null pointer yields an empty span whatever cbFormat says.
    return {type.pbFormat, type.pbFormat ? type.cbFormat : 0};
}

bool MatchesPattern(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& pattern) {
    if (pattern.majortype != GUID_NULL && type.majortype != pattern.majortype) return false;
    if (pattern.subtype != GUID_NULL && type.subtype != pattern.subtype) return false;
    // Without a format type in the pattern, its block is not compared either.
    if (pattern.formattype == GUID_NULL) return true;
    return type.formattype == pattern.formattype &&
           std::ranges::equal(GetFormatBlock(type), GetFormatBlock(pattern));
}

}  // namespace Pelora
