/*
 * Reads one sample entry into plain values and pairs each form of delivery with a handler. Parse
 * classifies the entry, then branches by kind: sound yields its wave fields, pictures their size
 * and depth, and compressed formats their decoder data from "avcC" or "esds". Each path calls
 * ScanChildren with the length of the fixed fields before it looks for child boxes. An "esds" can
 * still change the kind to Mp3Audio, so ParseAac checks kind_ again afterwards. OfferCount and
 * CreateHandler work from the stored values alone.
 */
#include "PeloraVideoDesktop/mp4demux/TrackFormat.h"

#include "PeloraVideoDesktop/mp4demux/SampleEntryTypes.h"
#include "platform/FourCc.h"

namespace Quen::Mp4 {
namespace {

using Pelora::BoxType;
using Pelora::ByteReader;
using enum TrackFormatKind;

constexpr uint32_t kPictureFieldsSize = 78;
constexpr uint32_t kSoundFieldsSize = 28;

// QuickTime writers do not all put as many fields before a "wave" box as their version number says.
uint64_t FindSoundChildren(const AtomBuffer& entry) {
    const auto version = entry.Field<uint16_t>(8);
    const uint64_t usualStart = version == 1 ? 44 : version == 2 ? 64 : kSoundFieldsSize;
    // A box starts with its 32-bit size, so its type is found 4 bytes after the start.
    const auto isWaveAt = [&](uint64_t start) { return entry.Field<uint32_t>(start + 4) == BoxType("wave"); };
    if (version == 0 || isWaveAt(usualStart)) return usualStart;
    // The box can begin at any byte, so the search moves on by one, not by whole fields.
    for (uint64_t start = kSoundFieldsSize; start < entry.Payload().size(); ++start) {
        if (isWaveAt(start)) return start;
    }
    return usualStart;
}

bool IsMarkedLittleEndian(Atom& sampleEntry) {
    Atom* const wave = sampleEntry.FindChild(BoxType("wave"));
    Atom* const mark = (wave ? *wave : sampleEntry).FindChild(BoxType("enda"));
    return mark && mark->Buffer().Field<uint16_t>(0) != 0;
}

struct Descriptor {
    uint8_t tag = 0;
    std::span<const uint8_t> content;
};

std::optional<Descriptor> ReadDescriptor(ByteReader& reader) {
    Descriptor descriptor;
    if (!reader.ReadBigEndian(descriptor.tag)) return std::nullopt;
    uint64_t length = 0;
    for (uint8_t group = 0x80; group & 0x80;) {
        // Each length byte adds 7 bits, and its top bit says that another follows: 0x81 0x05 gives
        // 1 << 7 | 5 = 133. A length already beyond the remaining bytes ends the loop, which also
        // keeps a long run of such bytes from shifting bits out of the value.
        if (length > reader.Remaining() || !reader.ReadBigEndian(group)) return std::nullopt;
        length = length << 7 | (group & 0x7F);
    }
    if (!reader.Take(length, descriptor.content)) return std::nullopt;
    return descriptor;
}

std::optional<Descriptor> ReadDecoderConfiguration(const AtomBuffer& esds) {
    constexpr uint8_t kStreamTag = 3;
    constexpr uint8_t kHasDependency = 0x80, kHasUrl = 0x40, kHasClockReference = 0x20;
    ByteReader reader(esds.Payload());
    // The 4 bytes skipped are the box's version and flags.
    const auto stream = esds.Version() == 0 && reader.Skip(4) ? ReadDescriptor(reader) : std::nullopt;
    if (!stream || stream->tag != kStreamTag) return std::nullopt;

    reader = ByteReader(stream->content);
    uint8_t flags = 0;
    uint8_t urlLength = 0;
    if (!reader.Skip(2) || !reader.ReadBigEndian(flags)) return std::nullopt;
    // The optional fields must be passed in this order, because each one that is present moves
    // everything behind it, the URL by its own length byte as well.
    if ((flags & kHasDependency) && !reader.Skip(2)) return std::nullopt;
    if ((flags & kHasUrl) && !(reader.ReadBigEndian(urlLength) && reader.Skip(urlLength)))
        return std::nullopt;
    if ((flags & kHasClockReference) && !reader.Skip(2)) return std::nullopt;
    return ReadDescriptor(reader);
}

// From the start code of the first video object layer on.
std::span<const uint8_t> FindVideoObjectLayer(std::span<const uint8_t> bytes) {
    for (; bytes.size() > 4; bytes = bytes.subspan(1)) {
        // Matches 00 00 01 followed by 20 to 2F. 00 00 01 B0 is passed over, since 0xB0 >> 4 is
        // 11. The result is a view into the caller's bytes, and empty when there is no match.
        if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] >> 4 == 2) return bytes;
    }
    return {};
}

}  // namespace

bool TrackFormat::Parse(int64_t frameDurationHns, Atom& sampleEntry) {
    const SampleEntryClass entryClass = ClassifySampleEntry(sampleEntry.Type());
    // Set before the fields are checked, so kind_ can name a format even when Parse fails. Callers
    // must go by the result, not by Kind().
    kind_ = entryClass.kind;
    typeName_ = entryClass.typeName;
    frameDurationHns_ = frameDurationHns;
    if (kind_ == None) return false;
    if (kind_ == Cc608Data) return true;

    const AtomBuffer entry = sampleEntry.Buffer();
    if (kind_ == AacAudio) return ParseAac(sampleEntry, entry);
    if (kind_ == Audio && entryClass.fourCc != 0) return ParsePcm(sampleEntry, entry);
    // No wave fields are read on this path, so sound_ stays empty and OfferCount answers 0 for the
    // track even though parsing succeeds.
    if (kind_ == Audio) {
        sampleEntry.ScanChildren(kSoundFieldsSize);
        return FindEsds(sampleEntry);
    }

    if (entry.Payload().size() < kPictureFieldsSize) return false;
    picture_ = {.width = entry.Field<uint16_t>(24),
                .height = entry.Field<uint16_t>(26),
                .depth = entry.Field<uint16_t>(74),
                .fourCc = entryClass.fourCc};
    // Video and Mpeg2Video do without decoder data; the other kinds that get here are refused if
    // they have none.
    return kind_ == Video || kind_ == Mpeg2Video || FindVideoDecoderData(sampleEntry);
}

bool TrackFormat::FindVideoDecoderData(Atom& sampleEntry) {
    sampleEntry.ScanChildren(kPictureFieldsSize);
    if (sampleEntry.Type() != BoxType("avc1")) return FindEsds(sampleEntry) && !decoderData_.empty();
    Atom* const box = sampleEntry.FindChild(BoxType("avcC"));
    if (!box) return false;
    const AtomBuffer record = box->Buffer();
    decoderData_.assign(record.Payload().begin(), record.Payload().end());
    return !decoderData_.empty();
}

bool TrackFormat::ParseSound(Atom& sampleEntry, const AtomBuffer& entry) {
    if (entry.Payload().size() < kSoundFieldsSize) return false;
    sound_ = {.channelCount = entry.Field<uint16_t>(16),
              .bitsPerSample = entry.Field<uint16_t>(18),
              .sampleRate = entry.Field<uint16_t>(24)};
    sampleEntry.ScanChildren(FindSoundChildren(entry));
    return true;
}

bool TrackFormat::ParsePcm(Atom& sampleEntry, const AtomBuffer& entry) {
    if (!ParseSound(sampleEntry, entry)) return false;
    const uint32_t type = sampleEntry.Type();
    isSignedPcm_ = type != BoxType("raw ");
    isBigEndianPcm_ = type == BoxType("twos");
    // The type alone settles the sample width here, whatever the entry's field says. The byte
    // order is big-endian unless an "enda" box holds a value other than 0.
    if (type == BoxType("in24") || type == BoxType("in32")) {
        sound_->bitsPerSample = type == BoxType("in24") ? 24 : 32;
        isBigEndianPcm_ = !IsMarkedLittleEndian(sampleEntry);
    }
    return true;
}

bool TrackFormat::ParseAac(Atom& sampleEntry, const AtomBuffer& entry) {
    constexpr uint32_t kSampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                           22050, 16000, 12000, 11025, 8000,  7350};
    if (!ParseSound(sampleEntry, entry) || !FindEsds(sampleEntry)) return false;
    // The decoder's configuration knows better than the entry, whose fields are often placeholders.
    if (kind_ == AacAudio && decoderData_.size() >= 2) {
        // The configuration starts with 5 bits of object type, 4 of rate index and 4 of channels.
        // 0x12 0x10 gives index 2 << 1 | 0 = 4, which is 44100 Hz, and 0x10 >> 3 = 2 channels.
        sound_->sampleRate = kSampleRates[(decoderData_[0] & 7) << 1 | decoderData_[1] >> 7];
        sound_->channelCount = decoderData_[1] >> 3 & 0xF;
    }
    return true;
}

// Fails only on a damaged "esds" directly inside the entry; having none is no failure.
bool TrackFormat::FindEsds(Atom& sampleEntry) {
    for (size_t index = 0; index < sampleEntry.ChildCount(); ++index) {
        Atom& child = *sampleEntry.Child(index);
        if (child.Type() == BoxType("d263") || child.Type() == BoxType("damr")) break;
        if (child.Type() == BoxType("esds")) return ParseEsds(child);
        // A "wave" that yields no readable "esds" does not end the search; the children after it
        // are still tried.
        if (child.Type() == BoxType("wave") && FindEsdsInWave(child)) break;
    }
    return true;
}

bool TrackFormat::FindEsdsInWave(Atom& wave) {
    for (size_t index = 0; index < wave.ChildCount(); ++index) {
        if (Atom& child = *wave.Child(index); child.Type() == BoxType("esds") && ParseEsds(child))
            return true;
    }
    return false;
}

bool TrackFormat::ParseEsds(Atom& box) {
    constexpr uint8_t kMpeg1AudioObjectType = 0x6B;
    constexpr size_t kConfigurationFieldsSize = 13;
    const AtomBuffer esds = box.Buffer();
    const auto configuration = ReadDecoderConfiguration(esds);
    if (!configuration || configuration->content.empty()) return false;

    ByteReader reader(configuration->content);
    // The decoder's own descriptor follows 13 bytes of fixed fields, the first of which is the
    // object type. Without that descriptor only MPEG-1 audio is accepted, and only if ParseSound
    // has already filled sound_, because its wave format is built from those values.
    if (const auto specific = reader.Skip(kConfigurationFieldsSize) ? ReadDescriptor(reader) : std::nullopt) {
        decoderData_.assign(specific->content.begin(), specific->content.end());
        return true;
    }
    if (configuration->content[0] != kMpeg1AudioObjectType || !sound_) return false;
    kind_ = Mp3Audio;
    return true;
}

size_t TrackFormat::OfferCount() const {
    switch (kind_) {
    case None: return 0;
    case Mpeg4Video:
    case H263Video: return 3;  // MP4V, DIVX, XVID
    case H264Video: return 2;  // as stored, with start codes
    case Audio: return sound_ ? 1 : 0;
    default: return 1;
    }
}

std::unique_ptr<FormatHandler> TrackFormat::CreateHandler(size_t offer) const {
    if (kind_ == AacAudio) return std::make_unique<CoreAACHandler>();
    // The offer numbers must mean the same here as in TrackMediaTypes::GetType, or samples would
    // not fit the type agreed on.
    if (kind_ == Mpeg4Video && offer > 0)
        return std::make_unique<DivxHandler>(FindVideoObjectLayer(decoderData_));
    if (kind_ == H264Video && offer > 0) return std::make_unique<H264ByteStreamHandler>(decoderData_);
    // Only ParsePcm sets these flags, and only after sound_ is filled, so sound_ can be read here.
    // Wave PCM wants unsigned 8-bit samples and little-endian wider ones, hence the two
    // conversions; 24-bit sound passes 3 bytes per sample.
    if (isSignedPcm_ && sound_->bitsPerSample == 8) return std::make_unique<SignedByteAudioHandler>();
    if (isBigEndianPcm_ && sound_->bitsPerSample >= 16)
        return std::make_unique<BigEndianAudioHandler>(sound_->bitsPerSample / 8);
    return std::make_unique<NoChangeHandler>();
}

}  // namespace Quen::Mp4
