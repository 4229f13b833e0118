/*
 * Negotiates media types for the decoder and makes the sink that fits the input type. If the
 * pipeline walks past the listed input types, the transform goes over to pass-through, and the
 * stream descriptions, output types and type checks switch with it. Otherwise OnSetInputType()
 * reads the size and aspect ratio, checks that a frame of that size can exist and installs a Hap
 * or a NotchLC sink. The output type describes only a tiny placeholder picture, since the real one
 * travels through the sink.
 */
#include "PeloraVideoDesktop/hap/HapDecoderMFT.h"

#include "PeloraVideoDesktop/hap/HapSinkFromMFT.h"
#include "PeloraVideoDesktop/hap/NotchSinkFromMFT.h"
#include "platform/MediaSubtype.h"

#include <algorithm>

namespace Quen::VideoTransforms {
namespace {

using Pelora::CreateMediaType;
using Pelora::FourCc;

constexpr GUID StandardSubtype(const char (&fourCc)[5]) {
    return Pelora::MakeMediaSubtype(FourCc(fourCc));
}

// The second family of subtypes has a fixed GUID tail and keeps the box type, not the FourCC, in
// Data1; ReadFourCc() converts it back.
constexpr GUID OwnSubtype(uint32_t boxType) {
    return {boxType, 0x767A, 0x494D, {0xB4, 0x78, 0xF2, 0x9D, 0x25, 0xDC, 0x90, 0x37}};
}

constexpr GUID OwnSubtype(const char (&fourCc)[5]) {
    return OwnSubtype(Pelora::BoxType(fourCc));
}

constexpr GUID kInputSubtypes[] = {
    StandardSubtype("Hap1"), StandardSubtype("Hap5"), StandardSubtype("HapA"), StandardSubtype("HapY"),
    StandardSubtype("HapM"), StandardSubtype("Hap7"), OwnSubtype("Hap1"),      OwnSubtype("Hap5"),
    OwnSubtype("HapA"),      OwnSubtype("HapY"),      OwnSubtype("HapM"),      OwnSubtype("Hap7"),
    OwnSubtype("nlc1"),      OwnSubtype("nclc"),      StandardSubtype("nlc1"), StandardSubtype("nclc"),
};

// Offered in this order. Both take 4 bytes a pixel, so a 4 x 4 picture needs 4 * 4 * 4 = 64 bytes
// with either.
constexpr const GUID* kPlaceholderSubtypes[] = {&MFVideoFormat_ARGB32, &MFVideoFormat_RGB32};
constexpr UINT32 kPlaceholderSide = 4;
constexpr UINT32 kPlaceholderBytes = kPlaceholderSide * kPlaceholderSide * 4;

constexpr UINT64 PackPair(UINT32 first, UINT32 second) {
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. A width of
    // 1920 goes to the upper half and a height of 1080 to the lower, and UnpackPair() gives back
    // {1920, 1080}.
    return UINT64{first} << 32 | second;
}

constexpr std::pair<UINT32, UINT32> UnpackPair(UINT64 pair) {
    return {static_cast<UINT32>(pair >> 32), static_cast<UINT32>(pair)};
}

// 0 for a subtype of neither family. Only the standard family has spellings beside the listed ones.
uint32_t ReadFourCc(IMFMediaType* type) {
    GUID subtype = GUID_NULL;
    if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype))) return 0;
    // Rebuilding the GUID from its first field and comparing the whole tests the tail, so a
    // standard subtype passes whether it is listed or not. What gets beyond this line can only
    // match an entry of the other family.
    if (subtype == Pelora::MakeMediaSubtype(subtype.Data1)) return subtype.Data1;
    return std::ranges::count(kInputSubtypes, subtype) > 0 ? Pelora::ConvertBoxTypeToFourCc(subtype.Data1)
                                                           : 0;
}

bool IsNotchLc(IMFMediaType* type) {
    const uint32_t fourCc = ReadFourCc(type);
    return fourCc == FourCc("nlc1") || fourCc == FourCc("nclc");
}

}  // namespace

std::optional<HapFormat> HapDecoderMFT::GetHapFormat(IMFMediaType* type) {
    const uint32_t fourCc = ReadFourCc(type);
    if (fourCc == FourCc("HAP7") || fourCc == FourCc("hap7")) return std::nullopt;
    return FindHapFormat(fourCc);
}

MFT_INPUT_STREAM_INFO HapDecoderMFT::DescribeInputStream() const {
    MFT_INPUT_STREAM_INFO info = {.dwFlags = MFT_INPUT_STREAM_WHOLE_SAMPLES};
    // The sample that came in is the very one that goes out.
    if (IsPassingThrough()) info.dwFlags |= MFT_INPUT_STREAM_PROCESSES_IN_PLACE;
    return info;
}

MFT_OUTPUT_STREAM_INFO HapDecoderMFT::DescribeOutputStream() const {
    constexpr DWORD kFlags = MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER |
                             MFT_OUTPUT_STREAM_DISCARDABLE;
    // Here ProcessOutput() brings the sample itself; with placeholders the caller supplies one of
    // at least 64 bytes.
    if (IsPassingThrough()) return {.dwFlags = kFlags | MFT_OUTPUT_STREAM_PROVIDES_SAMPLES};
    return {.dwFlags = kFlags | MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE, .cbSize = kPlaceholderBytes};
}

HRESULT HapDecoderMFT::OnGetInputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    if (index < std::size(kInputSubtypes))
        return CreateMediaType(MFMediaType_Video, kInputSubtypes[index], {}, type);
    // With 16 listed subtypes, indices 0 to 15 name codecs, index 16 switches to pass-through and
    // yields a type with the subtype GUID_NULL, and 17 ends the list. Nothing in the class
    // switches back.
    EnterPassThrough();
    if (index > std::size(kInputSubtypes)) return MF_E_NO_MORE_TYPES;
    return CreateMediaType(MFMediaType_Video, GUID_NULL, {}, type);
}

HRESULT HapDecoderMFT::OnGetOutputAvailableType(DWORD index, ComPtr<IMFMediaType>& type) {
    if (index >= (IsPassingThrough() ? 1 : std::size(kPlaceholderSubtypes))) return MF_E_NO_MORE_TYPES;
    if (!IsPassingThrough()) return CreatePlaceholderType(*kPlaceholderSubtypes[index], type);
    if (inputType_) return Pelora::CopyMediaType(inputType_.Get(), type);
    return CreateMediaType(MFMediaType_Video, GUID_NULL, {}, type);
}

HRESULT HapDecoderMFT::OnCheckInputType(IMFMediaType* type) {
    RETURN_IF_FAILED(Pelora::CheckMajorType(type, MFMediaType_Video));
    return IsPassingThrough() || GetHapFormat(type) || IsNotchLc(type) ? S_OK : MF_E_INVALIDMEDIATYPE;
}

HRESULT HapDecoderMFT::OnCheckOutputType(IMFMediaType* type) {
    RETURN_IF_FAILED(Pelora::CheckMajorType(type, MFMediaType_Video));
    const auto matches = [&](const GUID* subtype) { return SUCCEEDED(Pelora::CheckSubtype(type, *subtype)); };
    return IsPassingThrough() || std::ranges::any_of(kPlaceholderSubtypes, matches) ? S_OK
                                                                                    : MF_E_INVALIDMEDIATYPE;
}

HRESULT HapDecoderMFT::OnSetInputType(IMFMediaType* type) {
    // The old sink goes first, so that a cleared, refused or passed-through type leaves GetSink()
    // null.
    ReplaceSink(nullptr);
    RETURN_IF_FAILED(HapDecoderBaseMFT::OnSetInputType(type));
    if (!type || IsPassingThrough()) return S_OK;

    VideoSinkSettings settings;
    HRESULT result = ReadSinkSettings(type, settings);
    if (SUCCEEDED(result)) {
        const std::optional<HapFormat> format = GetHapFormat(type);
        // What is not Hap is taken for NotchLC, which counts on OnCheckInputType() to let no other
        // type through.
        result = format ? BeginHapStream(settings, *format) : BeginNotchStream(settings);
    }
    // Otherwise the transform would keep an input type that has no sink.
    if (FAILED(result)) inputType_.Reset();
    return result;
}

HRESULT HapDecoderMFT::CreatePlaceholderType(const GUID& subtype, ComPtr<IMFMediaType>& type) const {
    RETURN_IF_FAILED(CreateMediaType(MFMediaType_Video, subtype,
                                     {{MF_MT_COMPRESSED, FALSE},
                                      {MF_MT_FIXED_SIZE_SAMPLES, TRUE},
                                      {MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE},
                                      {MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive},
                                      {MF_MT_SAMPLE_SIZE, kPlaceholderBytes}},
                                     type));
    RETURN_IF_FAILED(type->SetUINT64(MF_MT_FRAME_RATE, frameRate_));
    RETURN_IF_FAILED(type->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, PackPair(1, 1)));
    return type->SetUINT64(MF_MT_FRAME_SIZE, PackPair(kPlaceholderSide, kPlaceholderSide));
}

// A size or a rate that the type lacks stays as the previous type had it.
HRESULT HapDecoderMFT::ReadSinkSettings(IMFMediaType* type, VideoSinkSettings& settings) {
    UINT64 pair = 0;
    if (SUCCEEDED(type->GetUINT64(MF_MT_FRAME_SIZE, &pair))) {
        frameSize_ = pair;
        if (SUCCEEDED(type->GetUINT64(MF_MT_FRAME_RATE, &pair))) frameRate_ = pair;
    }
    // The aspect ratio has no earlier value to fall back on: a type without it is refused.
    RETURN_IF_FAILED(type->GetUINT64(MF_MT_PIXEL_ASPECT_RATIO, &pair));
    const auto [width, height] = UnpackPair(frameSize_);
    const auto [numerator, denominator] = UnpackPair(pair);
    settings = {.width = static_cast<int32_t>(width),
                .height = static_cast<int32_t>(height),
                .maximumFrameCount = CountFramesForHints()};
    // A ratio of 4:3 gives about 1.333; with a denominator of 0 the division is skipped and the
    // default of VideoSinkSettings stays.
    if (denominator != 0)
        settings.pixelAspectRatio = static_cast<float>(numerator) / static_cast<float>(denominator);
    return S_OK;
}

HRESULT HapDecoderMFT::BeginHapStream(const VideoSinkSettings& settings, HapFormat format) {
    if (ComputeHapFrameBytes(format, settings.width, settings.height) == 0) return MF_E_INVALIDMEDIATYPE;
    // ProcessOutput() answers with a stream change as long as there is no output type, so a bare
    // one is filled in.
    if (!outputType_)
        RETURN_IF_FAILED(CreateMediaType(MFMediaType_Video, MFVideoFormat_ARGB32, {}, outputType_));
    ReplaceSink(Pelora::MakeShared<HapSinkFromMFT>(settings, format));
    return S_OK;
}

HRESULT HapDecoderMFT::BeginNotchStream(const VideoSinkSettings& settings) {
    if (ComputeNotchFrameBytes(settings.width, settings.height) == 0) return MF_E_INVALIDMEDIATYPE;
    // The new sink is complete before ReplaceSink() takes the queue lock, so the lock is not held
    // while it is built.
    ReplaceSink(Pelora::MakeShared<NotchSinkFromMFT>(settings));
    return S_OK;
}

}  // namespace Quen::VideoTransforms
