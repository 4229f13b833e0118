#include "PeloraVideoDesktop/players/directshow/FrameSink.h"

#include "platform/MediaSubtype.h"

namespace Quen::DirectShow {

using namespace Pelora;

namespace {

// To three decimals.
float ConvertDurationToFrameRate(int64_t durationHns) {
    return std::round(static_cast<float>(kHnsPerSecond) / static_cast<float>(durationHns) * 1000.0f) /
           1000.0f;
}

std::optional<FrameSinkFormat> FindFourCcFormat(const GUID& subtype) {
    if (subtype != MakeMediaSubtype(subtype.Data1)) return std::nullopt;
    if (const auto hap = FindHapFormat(subtype.Data1)) return ToFrameSinkFormat(*hap);
    if (subtype.Data1 == FourCc("NV12")) return FrameSinkFormat::Nv12;
    if (subtype.Data1 == FourCc("P010")) return FrameSinkFormat::P010;
    return std::nullopt;
}

// The picture's part of the bitmap: all of it unless the source rectangle is set and lies inside.
RECT FindPicture(const VideoHeader& header) {
    const RECT whole = {0, 0, header.bitmap.biWidth, header.Height()};
    const RECT& source = header.source;
    const bool isSet = source.right > source.left && source.bottom > source.top;
    const bool isInside =
        source.left >= 0 && source.top >= 0 && source.right <= whole.right && source.bottom <= whole.bottom;
    return isSet && isInside ? source : whole;
}

// Streams that do not say follow the custom of their size.
Pelora::YuvColour FindColour(const DXVA_ExtendedFormat& info, int32_t pictureHeight) {
    using enum Pelora::YuvMatrix;
    Pelora::YuvColour colour = {.matrix = pictureHeight < 720 ? Bt601 : Bt709};
    switch (info.VideoTransferMatrix) {
    case DXVA_VideoTransferMatrix_BT601: colour.matrix = Bt601; break;
    case DXVA_VideoTransferMatrix_BT709: colour.matrix = Bt709; break;
    case DXVA_VideoTransferMatrix_SMPTE240M: colour.matrix = Smpte240M; break;
    default: break;
    }
    colour.isFullRange = info.NominalRange == DXVA_NominalRange_0_255;
    return colour;
}

// Decoders pad rows, and say so by a bitmap that is wider than the picture or by an image size that
// counts the padding. Chroma at half size covers whole pairs, also at an odd right edge.
int64_t FindRowPitch(const FrameLayout& layout, const BITMAPINFOHEADER& bitmap) {
    const int32_t pictureRight =
        layout.left + (IsPlanar(layout.format) ? RoundUpToEven(layout.width) : layout.width);
    const int64_t least = int64_t{std::max<LONG>(bitmap.biWidth, pictureRight)} * layout.GetBytesPerSample();
    const int64_t rowCount = int64_t{layout.rowCount} + layout.GetChromaRowCount();
    const int64_t statedPitch = bitmap.biSizeImage % rowCount == 0 ? bitmap.biSizeImage / rowCount : 0;
    return std::max(least, statedPitch);
}

// The picture within an uncompressed frame. False when its rows are too long to count.
bool PlaceInBuffer(FrameLayout& layout, const VideoHeader& header) {
    const RECT picture = FindPicture(header);
    layout.width = picture.right - picture.left;
    layout.height = picture.bottom - picture.top;
    layout.left = picture.left;
    layout.top = picture.top;
    layout.rowCount = header.Height();
    if (IsPlanar(layout.format)) {
        // A chroma sample belongs to an even column and row, and the planes hold whole pairs of rows.
        layout.left &= ~1;
        layout.top &= ~1;
        layout.rowCount = RoundUpToEven(layout.rowCount);
        layout.colour = FindColour(header.colour, layout.height);
    }
    const int64_t rowPitch = FindRowPitch(layout, header.bitmap);
    layout.rowPitch = static_cast<int32_t>(std::min<int64_t>(rowPitch, MAXLONG));
    return rowPitch <= MAXLONG;
}

}  // namespace

std::shared_ptr<FrameSinkPool> FrameSink::Pool() const {
    std::lock_guard hold(lock_);
    return pool_;
}

// A mere enquiry ends here too, so the stream's format is left for SetMediaType to change.
HRESULT FrameSink::CheckMediaType(const AM_MEDIA_TYPE& type) {
    const std::optional<VideoHeader> header = ReadVideoHeader(type);
    if (!header) return E_INVALIDARG;
    NotePixelAspectRatio(*header);
    if (type.majortype != MEDIATYPE_Video) return E_FAIL;
    if (type.subtype == MEDIASUBTYPE_YUY2) wasYuy2Offered_ = true;
    return FindLayout(type.subtype, *header) ? S_OK : E_FAIL;
}

// Taken from refused offers as well: the type that is agreed in the end often lacks it.
void FrameSink::NotePixelAspectRatio(const VideoHeader& header) {
    if (header.aspectX == 0 || header.aspectY == 0) return;
    const float pictureRatio = static_cast<float>(header.aspectX) / static_cast<float>(header.aspectY);
    const RECT picture = FindPicture(header);
    const float frameRatio =
        static_cast<float>(picture.right - picture.left) / static_cast<float>(picture.bottom - picture.top);
    if (pictureRatio != frameRatio) pixelAspectRatio_ = pictureRatio / frameRatio;
}

std::optional<FrameSinkFormat> FrameSink::FindFormat(const GUID& subtype,
                                                     const BITMAPINFOHEADER& bitmap) const {
    if (const auto format = FindFourCcFormat(subtype)) {
        const bool isBasic = format == FrameSinkFormat::Hap1 || format == FrameSinkFormat::Hap5;
        return isBasic || options_.hasExtendedFormats ? format : std::nullopt;
    }
    const bool isPlainBitmap =
        subtype.Data1 == 0 && bitmap.biCompression == BI_RGB && bitmap.biBitCount == 32;
    const bool namesAlpha = isPlainBitmap || subtype == MEDIASUBTYPE_ARGB32;
    if (!namesAlpha && subtype != MEDIASUBTYPE_RGB32) return std::nullopt;
    // After a YUY2 offer the pictures come from a converter, whose alpha means nothing.
    const bool hasAlpha = options_.hasAlphaHint || (namesAlpha && !wasYuy2Offered_);
    return hasAlpha ? FrameSinkFormat::Argb32 : FrameSinkFormat::Rgb32;
}

std::optional<FrameLayout> FrameSink::FindLayout(const GUID& subtype, const VideoHeader& header) const {
    const std::optional<FrameSinkFormat> format = FindFormat(subtype, header.bitmap);
    if (!format) return std::nullopt;
    FrameLayout layout = {.format = *format,
                          .width = header.bitmap.biWidth,
                          .height = header.Height(),
                          .isBottomUp = IsRgb(*format) && header.bitmap.biHeight > 0};
    if (!ToHapFormat(*format) && !PlaceInBuffer(layout, header)) return std::nullopt;
    if (layout.GetFrameBytes() > MAXLONG) return std::nullopt;
    return layout;
}

HRESULT FrameSink::SetMediaType(const AM_MEDIA_TYPE& type) {
    const std::optional<VideoHeader> header = ReadVideoHeader(type);
    const std::optional<FrameLayout> layout = header ? FindLayout(type.subtype, *header) : std::nullopt;
    if (!layout) return VFW_E_TYPE_NOT_ACCEPTED;

    // Held to the end, so that the old decoder's threads are never joined under the lock.
    const std::shared_ptr<FrameSinkPool> previous = Pool();
    if (previous && previous->Layout() == *layout) return S_OK;
    float frameRate = previous ? previous->FrameRate() : 0.0f;
    if (header->frameDurationHns > 0) frameRate = ConvertDurationToFrameRate(header->frameDurationHns);

    auto pool = MakeShared<FrameSinkPool>(*layout, frameRate);
    if (!pool) return E_OUTOFMEMORY;
    std::lock_guard hold(lock_);
    pool_ = std::move(pool);
    return S_OK;
}

HRESULT FrameSink::StoreSample(IMediaSample* sample, uint32_t drawnGeneration) {
    if (!sample) return E_POINTER;
    const std::shared_ptr<FrameSinkPool> pool = Pool();
    BYTE* data = nullptr;
    if (!pool || FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const auto length = static_cast<size_t>(std::max<LONG>(sample->GetActualDataLength(), 0));
    pool->Store({data, length}, ++lastSequence_, ReadMediaTime(sample), drawnGeneration);
    return S_OK;
}

int64_t FrameSink::ReadMediaTime(IMediaSample* sample) const {
    REFERENCE_TIME startHns = 0;
    REFERENCE_TIME stopHns = 0;
    if (FAILED(sample->GetTime(&startHns, &stopHns)) || startHns < 0) startHns = 0;
    std::lock_guard hold(lock_);
    int64_t timeHns = 0;
    return __builtin_add_overflow(timeOffsetHns_, startHns, &timeHns) ? INT64_MAX : timeHns;
}

void FrameSink::BeginSeek(int64_t targetHns) {
    std::lock_guard hold(lock_);
    seekTargetHns_ = targetHns;
}

// Whatever the flush was for, the frames that it overtook are never to be shown.
void FrameSink::OnFlushed() {
    const std::shared_ptr<FrameSinkPool> pool = Pool();
    if (pool) pool->DiscardFrames();
    std::lock_guard hold(lock_);
    timeOffsetHns_ = seekTargetHns_.value_or(timeOffsetHns_);
}

void FrameSink::EndSeek(bool hasSucceeded) {
    std::lock_guard hold(lock_);
    if (hasSucceeded) timeOffsetHns_ = seekTargetHns_.value_or(timeOffsetHns_);
    seekTargetHns_.reset();
}

}  // namespace Quen::DirectShow
