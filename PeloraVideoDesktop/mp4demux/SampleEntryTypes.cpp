/*
 * Maps the type code of a sample entry to a track kind, a name and, for some types, a FourCC. The
 * lists are tried from top to bottom, and a type found in none of them is unsupported.
 */
#include "PeloraVideoDesktop/mp4demux/SampleEntryTypes.h"

#include "platform/FourCc.h"

namespace Quen::Mp4 {

SampleEntryClass ClassifySampleEntry(uint32_t type) {
    using Pelora::BoxType;
    using Pelora::FourCc;
    using enum TrackFormatKind;
    // Some writers name plain RGB by the first four bytes of its DirectShow subtype.
    constexpr uint32_t kRgb24 = 0x7DEB36E4;
    constexpr uint32_t kRgb32 = 0x7EEB36E4;

    // Compares all four characters exactly, so case and trailing spaces count. That is why Hap is
    // listed in several spellings.
    const auto isOneOf = [type](const auto&... names) { return ((type == BoxType(names)) || ...); };
    if (isOneOf("mp4v")) return {Mpeg4Video, "MPEG4 Video"};
    if (isOneOf("jvt1", "avc1")) return {H264Video, "H264 Video"};
    if (isOneOf("s263", "M263")) return {H263Video, "H263 Video"};
    // These leave typeName at "Unknown" and fourCc at 0, so the kind alone marks them as
    // supported.
    if (type == 0 || type == kRgb24 || type == kRgb32) return {Video};
    // These types carry their own code over, while the lists below replace it with one common
    // code: "dvcp" becomes "dvsd".
    if (isOneOf("rle ", "YUY2", "UYVY", "HDYC", "YV12", "NV12", "I420", "dvsd", "dvhd", "MJPG", "apcn"))
        return {Video, "Video", Pelora::ConvertBoxTypeToFourCc(type)};
    if (isOneOf("dvc ", "dvcp")) return {Video, "DV Video", FourCc("dvsd")};
    if (isOneOf("dvhq", "dvh5")) return {Video, "DV Video", FourCc("dvhd")};
    if (isOneOf("jpeg", "mjpa", "mjpg")) return {Video, "Motion JPEG Video", FourCc("MJPG")};
    if (isOneOf("hap1", "HAP1", "Hap1")) return {Video, "Hap", FourCc("hap1")};
    if (isOneOf("hap5", "HAP5", "Hap5")) return {Video, "Hap Alpha", FourCc("hap5")};
    if (isOneOf("hapy", "HAPY", "HapY")) return {Video, "Hap Alpha", FourCc("hapy")};
    if (isOneOf("mpg2", "xdvc", "xdv3")) return {Mpeg2Video, "MPEG-2 Video"};
    if (isOneOf("mp4a")) return {AacAudio, "AAC Audio"};
    // Here fourCc stays 0, unlike for the PCM types below.
    if (isOneOf("lpcm", "alaw", "ulaw", "samr", "samw")) return {Audio, "Audio"};
    if (isOneOf("twos", "sowt", "in24", "in32", "raw "))
        return {Audio, "Audio", Pelora::ConvertBoxTypeToFourCc(type)};
    if (isOneOf("c608")) return {Cc608Data, "CC 608 Data"};
    return {};
}

}  // namespace Quen::Mp4
