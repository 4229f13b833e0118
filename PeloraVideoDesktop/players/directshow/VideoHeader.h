#pragma once

#include "platform/directshow/MediaType.h"

#include <dxva.h>

#include <cstring>
#include <optional>

namespace Quen::DirectShow {

// What VIDEOINFOHEADER and VIDEOINFOHEADER2 have to say.
struct VideoHeader {
    BITMAPINFOHEADER bitmap;
    int64_t frameDurationHns;
    // The shape of the whole picture; 0 when the format does not tell.
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;
    // The part of the bitmap that holds the picture; empty when it is all of it.
    RECT source = {};
    // Only VIDEOINFOHEADER2 can tell; its fields are 0 where it does not.
    DXVA_ExtendedFormat colour = {};

    int32_t Height() const { return std::abs(bitmap.biHeight); }
};

// The upper 24 bits of the control flags carry the colour fields after the sample format.
inline DXVA_ExtendedFormat ReadColourInfo(const VIDEOINFOHEADER2& header) {
    constexpr DWORD kColourFlags = AMCONTROL_USED | AMCONTROL_COLORINFO_PRESENT;
    DXVA_ExtendedFormat colour = {};
    if ((header.dwControlFlags & kColourFlags) != kColourFlags) return colour;
    static_assert(sizeof(colour) == sizeof(header.dwControlFlags));
    std::memcpy(&colour, &header.dwControlFlags, sizeof(colour));
    colour.SampleFormat = 0;
    return colour;
}

// Nothing for another format type, a block that is too short, or a picture without pixels.
inline std::optional<VideoHeader> ReadVideoHeader(const AM_MEDIA_TYPE& type) {
    VideoHeader header = {};
    if (const auto* first = Pelora::GetFormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo)) {
        header = {first->bmiHeader, first->AvgTimePerFrame, 0, 0, first->rcSource};
    } else if (const auto* second = Pelora::GetFormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2)) {
        header = {second->bmiHeader,          second->AvgTimePerFrame, second->dwPictAspectRatioX,
                  second->dwPictAspectRatioY, second->rcSource,        ReadColourInfo(*second)};
    }
    const BITMAPINFOHEADER& bitmap = header.bitmap;
    if (bitmap.biWidth < 1 || bitmap.biHeight == 0 || bitmap.biHeight == LONG_MIN) return std::nullopt;
    return header;
}

}  // namespace Quen::DirectShow
