#pragma once

#include "platform/directshow/MediaType.h"

#include <optional>

namespace Quen::DirectShow {

// What VIDEOINFOHEADER and VIDEOINFOHEADER2 have to say.
struct VideoHeader {
    BITMAPINFOHEADER bitmap;
    int64_t frameDurationHns;
    // The shape of the whole picture; 0 when the format does not tell.
    uint32_t aspectX = 0;
    uint32_t aspectY = 0;

    int32_t Height() const { return std::abs(bitmap.biHeight); }
};

// Nothing for another format type, a block that is too short, or a picture without pixels.
inline std::optional<VideoHeader> ReadVideoHeader(const AM_MEDIA_TYPE& type) {
    VideoHeader header = {};
    if (const auto* first = Pelora::GetFormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo)) {
        header = {first->bmiHeader, first->AvgTimePerFrame};
    } else if (const auto* second = Pelora::GetFormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2)) {
        header = {second->bmiHeader, second->AvgTimePerFrame, second->dwPictAspectRatioX,
                  second->dwPictAspectRatioY};
    }
    const BITMAPINFOHEADER& bitmap = header.bitmap;
    if (bitmap.biWidth < 1 || bitmap.biHeight == 0 || bitmap.biHeight == LONG_MIN) return std::nullopt;
    return header;
}

}  // namespace Quen::DirectShow
