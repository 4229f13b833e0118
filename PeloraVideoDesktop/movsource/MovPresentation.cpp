/*
 * Turns the tracks of a parsed file into a Media Foundation presentation descriptor.
 * CreatePresentationDescriptor takes the duration from a leading track, then walks the tracks in
 * file order and has CreateStreamDescriptor build a stream for those that pass CanServe. Each
 * stream carries one media type, filled in by DescribeVideo or DescribeSound. No state is kept
 * between calls. The caller's pointer is assigned only after all steps have succeeded, so a
 * failure leaves it as it was.
 */
#include "PeloraVideoDesktop/movsource/MovPresentation.h"

#include "platform/MediaSubtype.h"
#include "platform/MediaTypes.h"

namespace Quen::MediaSources {
namespace {

using Pelora::SetNumbers;

// Bounds both the track loop and the two arrays it fills. Since file order decides, two videos
// ahead of a sound would take both places.
constexpr DWORD kMaxStreams = 2;

// A track without a usable frame rate fails here, and the failure ends the whole presentation, not
// just this stream.
HRESULT DescribeVideo(const MovTrack& track, IMFMediaType* type) {
    UINT32 rateNumerator = 0;
    UINT32 rateDenominator = 0;
    RETURN_IF_FAILED(GetFrameRate(track, rateNumerator, rateDenominator));
    RETURN_IF_FAILED(MFSetAttributeSize(type, MF_MT_FRAME_SIZE, track.width, track.height));
    RETURN_IF_FAILED(MFSetAttributeRatio(type, MF_MT_FRAME_RATE, rateNumerator, rateDenominator));
    // Whatever the file says: this value reaches the engine's scripts, which may rely on it.
    RETURN_IF_FAILED(MFSetAttributeRatio(type, MF_MT_PIXEL_ASPECT_RATIO, 2, 1));
    return SetNumbers(
        type, {{MF_MT_AVG_BITRATE, UINT32_MAX}, {MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive}});
}

HRESULT DescribeAac(const MovSoundDescription& sound, IMFMediaType* type) {
    // What follows the WAVEFORMATEX in a HEAACWAVEINFO: raw payload, the profile level, the configuration.
    constexpr uint8_t kProfileLevel = 0x2A;
    // Twelve bytes of HEAACWAVEINFO fields and two of configuration. The profile level is a
    // little-endian 16-bit field at offset 2, so setting its low byte is enough; the rest stays
    // zero.
    std::array<uint8_t, 14> userData = {0, 0, kProfileLevel};
    // Counted from the end: 14 - 2 = 12, so the configuration fills bytes 12 and 13.
    std::ranges::copy(sound.aacConfiguration, userData.end() - sound.aacConfiguration.size());
    RETURN_IF_FAILED(type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC));
    RETURN_IF_FAILED(type->SetUINT32(MF_MT_AVG_BITRATE, 8 * sound.averageBytesPerSecond));
    return type->SetBlob(MF_MT_USER_DATA, userData.data(), userData.size());
}

HRESULT DescribeSound(const MovSoundDescription& sound, IMFMediaType* type) {
    RETURN_IF_FAILED(SetNumbers(type, {{MF_MT_AUDIO_NUM_CHANNELS, sound.channels},
                                       {MF_MT_AUDIO_SAMPLES_PER_SECOND, sound.sampleRate}}));
    // An unknown format keeps the subtype made from the track's codec and gets no claims about
    // sample size or rate in bytes.
    if (sound.format == MovAudioFormat::Unknown) return S_OK;
    RETURN_IF_FAILED(SetNumbers(type, {{MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE},
                                       {MF_MT_FIXED_SIZE_SAMPLES, TRUE},
                                       {MF_MT_AUDIO_AVG_BYTES_PER_SECOND, sound.averageBytesPerSecond}}));
    if (sound.format == MovAudioFormat::Aac) return DescribeAac(sound, type);
    RETURN_IF_FAILED(type->SetGUID(
        MF_MT_SUBTYPE, sound.format == MovAudioFormat::Float ? MFAudioFormat_Float : MFAudioFormat_PCM));
    return SetNumbers(type, {{MF_MT_COMPRESSED, FALSE},
                             {MF_MT_AUDIO_BITS_PER_SAMPLE, sound.bitsPerSample},
                             {MF_MT_AUDIO_BLOCK_ALIGNMENT, sound.blockAlignment}});
}

HRESULT CreateStreamDescriptor(const MovTrack& track, ComPtr<IMFStreamDescriptor>& descriptor) {
    ComPtr<IMFMediaType> type;
    ComPtr<IMFMediaTypeHandler> handler;
    const GUID subtype = Pelora::MakeMediaSubtype(Pelora::ConvertBoxTypeToFourCc(track.codec));
    RETURN_IF_FAILED(
        Pelora::CreateMediaType(track.IsVideo() ? MFMediaType_Video : MFMediaType_Audio, subtype, {}, type));
    RETURN_IF_FAILED(track.IsVideo() ? DescribeVideo(track, type.Get())
                                     : DescribeSound(track.sound, type.Get()));
    RETURN_IF_FAILED(MFCreateStreamDescriptor(track.id, 1, type.GetAddressOf(), &descriptor));
    RETURN_IF_FAILED(descriptor->GetMediaTypeHandler(&handler));
    // Media Foundation gives a new descriptor its list of types but no current one, so it has to
    // be set here.
    return handler->SetCurrentMediaType(type.Get());
}

// Video leads wherever it stands in the file; sound leads only when there is no video. The result
// points into the parser's own tracks and must not outlive them.
const MovTrack* FindLeadingTrack(std::span<const MovTrack> tracks) {
    auto track = std::ranges::find_if(tracks, &MovTrack::IsVideo);
    if (track == tracks.end()) track = std::ranges::find_if(tracks, &MovTrack::IsSound);
    return track == tracks.end() ? nullptr : &*track;
}

// Samples are read by track identifier, so a track that repeats an earlier one's is out of reach.
bool CanServe(const MovParser& parser, const MovTrack& track) {
    // Comparing addresses tells two tracks with the same identifier apart: only the one that
    // FindTrack answers passes.
    return track.codec != 0 && track.samples.Count() != 0 && parser.FindTrack(track.id) == &track;
}

}  // namespace

HRESULT GetFrameRate(const MovTrack& track, UINT32& numerator, UINT32& denominator) {
    if (track.samples.Count() == 0) return E_FAIL;
    // For example, 10 seconds are 100,000,000 units of 100 ns; with 300 samples that makes 333,333
    // a frame, which Media Foundation maps to 30/1. A duration shorter than one unit a sample
    // gives 0 and is refused.
    const uint64_t frameTimeHns = static_cast<uint64_t>(track.durationHns) / track.samples.Count();
    if (frameTimeHns == 0) return E_FAIL;
    RETURN_IF_FAILED(MFAverageTimePerFrameToFrameRate(frameTimeHns, &numerator, &denominator));
    return denominator == 0 || numerator < denominator ? E_FAIL : S_OK;
}

HRESULT CreatePresentationDescriptor(const MovParser& parser,
                                     ComPtr<IMFPresentationDescriptor>& presentation) {
    const MovTrack* leadingTrack = FindLeadingTrack(parser.Tracks());
    if (!leadingTrack) return E_FAIL;
    if (leadingTrack->durationHns == 0) return E_UNEXPECTED;

    // These hold the references while the plain pointers beside them are passed to
    // MFCreatePresentationDescriptor, which takes an array of raw pointers.
    ComPtr<IMFStreamDescriptor> streams[kMaxStreams];
    IMFStreamDescriptor* borrowedStreams[kMaxStreams] = {};
    DWORD count = 0;
    for (const MovTrack& track : parser.Tracks()) {
        if (count == kMaxStreams) break;
        if (!CanServe(parser, track)) continue;
        RETURN_IF_FAILED(CreateStreamDescriptor(track, streams[count]));
        borrowedStreams[count] = streams[count].Get();
        ++count;
    }
    if (count == 0) return E_FAIL;

    ComPtr<IMFPresentationDescriptor> created;
    RETURN_IF_FAILED(MFCreatePresentationDescriptor(count, borrowedStreams, &created));
    RETURN_IF_FAILED(created->SetUINT64(MF_PD_DURATION, leadingTrack->durationHns));
    // Streams of a new presentation descriptor start out deselected.
    for (DWORD index = 0; index < count; ++index) RETURN_IF_FAILED(created->SelectStream(index));
    presentation = std::move(created);
    return S_OK;
}

}  // namespace Quen::MediaSources
