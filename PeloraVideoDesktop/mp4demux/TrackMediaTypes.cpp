/*
 * Builds DirectShow media types from a parsed TrackFormat and keeps the handler for the accepted
 * one. GetType makes a type afresh on each call, choosing the builder by the format's kind and the
 * offer number. FindOffer walks those types to turn a caller's type back into its number, and
 * SetType passes that number to CreateHandler. Type and handler are thus tied together only by the
 * offer number, which must mean the same in both classes. The borrowed format must have parsed
 * successfully and must outlive this object.
 */
#include "PeloraVideoDesktop/mp4demux/TrackMediaTypes.h"

#include "PeloraVideoDesktop/mp4demux/AvcConfiguration.h"
#include "platform/MediaSubtype.h"

#include <mmreg.h>

#include <cstddef>
#include <cstring>

namespace Quen::Mp4 {
namespace {

using Pelora::FourCc;
using Pelora::MakeMediaSubtype;
using Pelora::MediaType;

// Compressed video has no real bit depth; this one fills the header field and gives the image size
// computed from it.
constexpr WORD kCodedBitCount = 24;
// Goes into both the subtype and wFormatTag, which have to agree.
constexpr WORD kRawAacFormatTag = 0xFF;

BITMAPINFOHEADER MakeBitmapHeader(const PictureFormat& picture, uint32_t compression) {
    return {.biSize = sizeof(BITMAPINFOHEADER),
            .biWidth = picture.width,
            .biHeight = picture.height,
            .biCompression = compression};
}

// 0 for a size that the field cannot hold.
DWORD ComputeImageSize(const PictureFormat& picture, WORD bitCount) {
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, rounded up to 4
    // words or 16 bytes, so 3 rows take 48. The 64-bit arithmetic matters, as 65535 x 65535 at 32
    // bits is about 17 GB.
    const uint64_t size = (uint64_t{picture.width} * bitCount + 31) / 32 * 4 * picture.height;
    return size <= MAXDWORD ? static_cast<DWORD>(size) : 0;
}

MediaType MakeVideoInfoType(const TrackFormat& format, const GUID& subtype, uint32_t compression,
                            WORD bitCount) {
    MediaType type(MEDIATYPE_Video, subtype);
    auto& info = type.AllocateFormat<VIDEOINFOHEADER>(FORMAT_VideoInfo, format.DecoderData());
    info.AvgTimePerFrame = format.FrameDuration();
    info.bmiHeader = MakeBitmapHeader(format.Picture(), compression);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitCount;
    info.bmiHeader.biSizeImage = ComputeImageSize(format.Picture(), bitCount);
    return type;
}

MediaType GetMpeg4Type(const TrackFormat& format, size_t offer) {
    constexpr uint32_t kCodes[] = {FourCc("MP4V"), FourCc("DIVX"), FourCc("XVID")};
    // The index stays in range because GetType has checked the offer against OfferCount, which is
    // 3 for both kinds that come here. A code added to the list needs a higher count there.
    return MakeVideoInfoType(format, MakeMediaSubtype(kCodes[offer]), kCodes[offer], kCodedBitCount);
}

GUID GetRgbSubtype(uint16_t depth) {
    return depth == 24 ? MEDIASUBTYPE_RGB24 : depth == 32 ? MEDIASUBTYPE_RGB32 : GUID_NULL;
}

MediaType GetFourCcType(const TrackFormat& format) {
    const PictureFormat& picture = format.Picture();
    const GUID subtype = picture.fourCc ? MakeMediaSubtype(picture.fourCc) : GetRgbSubtype(picture.depth);
    MediaType type = MakeVideoInfoType(format, subtype, picture.fourCc, picture.depth);
    const DWORD imageSize = ComputeImageSize(picture, picture.depth);
    // Samples are declared to be of one size only when that size is known: 640 x 480 at 24 bits
    // gives 921600. A depth of 0, or a size too large for the field, gives 0 and leaves them
    // variable.
    type.bFixedSizeSamples = imageSize != 0;
    if (imageSize != 0) type.lSampleSize = imageSize;
    return type;
}

MediaType GetMpeg2Type(const TrackFormat& format) {
    MediaType type(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
    VIDEOINFOHEADER2& info = type.AllocateFormat<MPEG2VIDEOINFO>(FORMAT_MPEG2Video).hdr;
    info.AvgTimePerFrame = format.FrameDuration();
    info.bmiHeader = MakeBitmapHeader(format.Picture(), FourCc("mpg2"));
    info.bmiHeader.biBitCount = kCodedBitCount;
    info.bmiHeader.biSizeImage = ComputeImageSize(format.Picture(), kCodedBitCount);
    return type;
}

// The samples go out as they are stored, and the parameter sets in the format block.
MediaType GetAvc1Type(const TrackFormat& format) {
    // The structure ends in a one-element array, so sizeof would count the array too. The
    // parameter sets have to start exactly at its offset.
    constexpr size_t kFieldsSize = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    const AvcConfiguration configuration(format.DecoderData());
    std::vector<uint8_t> block(kFieldsSize);
    for (const std::span<const uint8_t> parameterSet : configuration.parameterSets) {
        // Each set is preceded by its length as 16 bits, high byte first: 25 bytes are announced
        // as 00 19.
        block.insert(block.end(), {HIBYTE(parameterSet.size()), LOBYTE(parameterSet.size())});
        block.insert(block.end(), parameterSet.begin(), parameterSet.end());
    }

    MPEG2VIDEOINFO info = {};
    info.hdr.AvgTimePerFrame = format.FrameDuration();
    info.hdr.bmiHeader = MakeBitmapHeader(format.Picture(), FourCc("avc1"));
    // Counts the length prefixes as well: sets of 25 and 4 bytes make 2 + 25 + 2 + 4 = 33.
    info.cbSequenceHeader = static_cast<DWORD>(block.size() - kFieldsSize);
    info.dwProfile = configuration.profile;
    info.dwLevel = configuration.level;
    // For this subtype the field tells the decoder how many bytes hold the length in front of each
    // NAL unit, which it needs to split the samples.
    info.dwFlags = configuration.nalLengthSize;
    // Copies only the fields before the array, so the parameter sets already in the block survive.
    std::memcpy(block.data(), &info, kFieldsSize);

    MediaType type(MEDIATYPE_Video, MakeMediaSubtype(FourCc("AVC1")));
    type.SetFormat(FORMAT_MPEG2Video, block);
    return type;
}

MediaType GetH264ByteStreamType(const TrackFormat& format) {
    const PictureFormat& picture = format.Picture();
    // Unlike the avc1 type, this one carries no parameter sets; CreateHandler gives the decoder
    // data to the byte stream handler instead.
    MediaType type(MEDIATYPE_Video, MakeMediaSubtype(FourCc("H264")));
    auto& info = type.AllocateFormat<VIDEOINFOHEADER2>(FORMAT_VideoInfo2);
    info.rcSource = info.rcTarget = {0, 0, picture.width, picture.height};
    info.AvgTimePerFrame = format.FrameDuration();
    info.dwPictAspectRatioX = picture.width;
    info.dwPictAspectRatioY = picture.height;
    info.bmiHeader = {.biWidth = picture.width, .biHeight = picture.height, .biCompression = FourCc("avc1")};
    return type;
}

MediaType GetAacType(const TrackFormat& format) {
    const std::span configuration =
        format.DecoderData().first(std::min<size_t>(format.DecoderData().size(), MAXWORD));
    MediaType type(MEDIATYPE_Audio, MakeMediaSubtype(kRawAacFormatTag));
    type.AllocateFormat<WAVEFORMATEX>(FORMAT_WaveFormatEx, configuration) = {
        .wFormatTag = kRawAacFormatTag,
        .nChannels = format.Sound()->channelCount,
        .nSamplesPerSec = format.Sound()->sampleRate,
        .nBlockAlign = 1,
        .wBitsPerSample = 16,
        .cbSize = static_cast<WORD>(configuration.size()),
    };
    return type;
}

MediaType MakeWaveType(const SoundFormat& sound, const GUID& subtype, WORD formatTag) {
    MediaType type(MEDIATYPE_Audio, subtype);
    type.AllocateFormat<WAVEFORMATEX>(FORMAT_WaveFormatEx) = {
        .wFormatTag = formatTag,
        .nChannels = sound.channelCount,
        .nSamplesPerSec = sound.sampleRate,
        .nAvgBytesPerSec = sound.sampleRate * sound.BlockAlignment(),
        .nBlockAlign = sound.BlockAlignment(),
        .wBitsPerSample = sound.bitsPerSample,
    };
    return type;
}

bool IsSameType(const AM_MEDIA_TYPE& first, const AM_MEDIA_TYPE& second) {
    // The sample size and the fixed-size flag are left out of the comparison. The format blocks
    // must match byte for byte, frame duration included, so a video type handed out before
    // SetFrameDuration changed the value no longer matches.
    return first.majortype == second.majortype && first.subtype == second.subtype &&
           first.formattype == second.formattype &&
           std::ranges::equal(Pelora::GetFormatBlock(first), Pelora::GetFormatBlock(second));
}

}  // namespace

std::optional<MediaType> TrackMediaTypes::GetType(size_t offer) const {
    using enum TrackFormatKind;
    // The builders rely on this check: for the kind Audio the count is 0 when Sound() is empty, so
    // it is not dereferenced below.
    if (offer >= format_.OfferCount()) return std::nullopt;
    switch (format_.Kind()) {
    case Mpeg4Video:
    case H263Video: return GetMpeg4Type(format_, offer);
    case H264Video: return offer == 0 ? GetAvc1Type(format_) : GetH264ByteStreamType(format_);
    case Video: return GetFourCcType(format_);
    case Mpeg2Video: return GetMpeg2Type(format_);
    case AacAudio: return GetAacType(format_);
    case Audio: return MakeWaveType(*format_.Sound(), MEDIASUBTYPE_PCM, WAVE_FORMAT_PCM);
    case Mp3Audio: return MakeWaveType(*format_.Sound(), MEDIASUBTYPE_MPEG2_AUDIO, WAVE_FORMAT_MPEGLAYER3);
    case Cc608Data: return MediaType(MEDIATYPE_AUXLine21Data, MEDIASUBTYPE_Line21_BytePair);
    case None: break;
    }
    return std::nullopt;
}

std::optional<size_t> TrackMediaTypes::FindOffer(const AM_MEDIA_TYPE& type) const {
    // Ends at the first empty answer, so the offers must be numbered without gaps. If two were
    // equal, the lower number would win.
    for (size_t offer = 0; const auto offered = GetType(offer); ++offer) {
        if (IsSameType(*offered, type)) return offer;
    }
    return std::nullopt;
}

bool TrackMediaTypes::SetType(const AM_MEDIA_TYPE& type) {
    const std::optional<size_t> offer = FindOffer(type);
    // Accepting the same offer again keeps the existing handler and whatever state it holds. A
    // null handler is always retried, so a creation that failed earlier gets another chance.
    if (offer != acceptedOffer_ || !handler_) {
        acceptedOffer_ = offer;
        handler_ = offer ? Pelora::GuardOr(nullptr, [&] { return format_.CreateHandler(*offer); }) : nullptr;
    }
    // True means that the type is offered, not that a handler exists; callers still have to check
    // Handler() for null.
    return offer.has_value();
}

}  // namespace Quen::Mp4
