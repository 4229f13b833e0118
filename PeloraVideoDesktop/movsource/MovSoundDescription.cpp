/*
 * Decodes one sound entry of a sample description into a MovSoundDescription. ReadSoundDescription
 * looks up the codec, cuts the entry to its declared size and reads the fixed fields according to
 * the version. It then derives the block alignment and byte rate, and last walks the extension
 * boxes, which may override byte order and byte rate and supply the AAC configuration.
 */
#include "PeloraVideoDesktop/movsource/MovSoundDescription.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Quen::MediaSources {
namespace {

struct SoundCodec {
    uint32_t type;
    MovAudioFormat format;
    bool isBigEndianByDefault;  // an "enda" box may say otherwise
};

// Sound whose type is not listed here is not served. The byte order flag also decides whether an
// "enda" box is heeded at all.
constexpr SoundCodec kSoundCodecs[] = {
    {BoxType("lpcm"), MovAudioFormat::Pcm, false},  {BoxType("sowt"), MovAudioFormat::Pcm, false},
    {BoxType("in24"), MovAudioFormat::Pcm, true},   {BoxType("fl32"), MovAudioFormat::Float, true},
    {BoxType("fl64"), MovAudioFormat::Float, true}, {BoxType("mp4a"), MovAudioFormat::Aac, false},
};

// Where the extension boxes start, by version of the description.
constexpr size_t kExtensionOffsets[] = {36, 52, 72};

// Offsets count from the start of the entry, its size and format included. The sample rate is
// 16.16 fixed point, so 0xBB800000 becomes 48000.
MovSoundDescription ReadClassicFields(BoxBytes entry, const SoundCodec& codec, uint16_t version) {
    MovSoundDescription sound = {.format = codec.format,
                                 .channels = ReadField<uint16_t>(entry, 24),
                                 .sampleRate = ReadField(entry, 32) >> 16,
                                 .bitsPerSample = ReadField<uint16_t>(entry, 26),
                                 .isBigEndian = codec.isBigEndianByDefault};
    // Version 1 gives the width in bytes at offset 40, which replaces the field at 26: 3 bytes
    // make 24 bits.
    if (version == 1) sound.bitsPerSample = static_cast<uint16_t>(8 * ReadField(entry, 40));
    sound.hasSignedBytes = codec.type == BoxType("sowt") && sound.bitsPerSample == 8;
    return sound;
}

MovSoundDescription ReadVersion2Fields(BoxBytes entry, const SoundCodec& codec) {
    constexpr uint32_t kIsFloat = 1;
    constexpr uint32_t kIsBigEndian = 2;
    constexpr uint32_t kIsSigned = 4;
    const auto sampleRate = std::bit_cast<double>(ReadField<uint64_t>(entry, 40));
    const uint32_t channels = ReadField(entry, 48);
    const auto bitsPerSample = static_cast<uint16_t>(ReadField(entry, 56));
    const uint32_t flags = ReadField(entry, 60);
    Require(codec.type == BoxType("lpcm") && channels >= 1 && channels <= 63);
    // Comparisons with a NaN are false, so this refuses one as well, and it keeps the rounding
    // below within range.
    Require(sampleRate >= 1 && sampleRate <= INT32_MAX);
    return {.format = flags & kIsFloat ? MovAudioFormat::Float : MovAudioFormat::Pcm,
            .channels = static_cast<uint16_t>(channels),
            .sampleRate = static_cast<uint32_t>(std::lround(sampleRate)),
            .bitsPerSample = bitsPerSample,
            .isBigEndian = (flags & kIsBigEndian) != 0,
            .hasSignedBytes = (flags & kIsSigned) != 0 && bitsPerSample == 8};
}

// The offsets are those of a descriptor with four-byte length fields. False when it is shorter than that.
bool ReadElementaryStream(BoxBytes payload, MovSoundDescription& sound) {
    constexpr size_t kBitRateOffset = 26;
    constexpr size_t kConfigurationOffset = 35;
    Require(payload.size() > 8);
    // A payload of 9 to 36 bytes answers false and the sound is not served; one of 8 or fewer
    // throws. The limit of 37 covers both configuration bytes.
    if (payload.size() < kConfigurationOffset + sound.aacConfiguration.size()) return false;
    sound.averageBytesPerSecond = ReadField(payload, kBitRateOffset) / 8;
    sound.aacConfiguration = {payload[kConfigurationOffset], payload[kConfigurationOffset + 1]};
    return true;
}

// Writers pad the extensions in many ways, so a box of an impossible size only ends the walk.
bool ReadExtensions(BoxBytes extensions, const SoundCodec& codec, MovSoundDescription& sound) {
    // Stays true when there is no "esds" box, as is usual for PCM.
    bool isUsable = true;
    WalkBoxes(extensions, [&](uint32_t extensionType, BoxBytes extension) {
        if (extensionType != BoxType("wave")) return;
        WalkBoxes(extension, [&](uint32_t type, BoxBytes payload) {
            if (type == BoxType("esds")) isUsable = ReadElementaryStream(payload, sound);
            if (type == BoxType("enda") && codec.isBigEndianByDefault && payload.size() >= 2)
                sound.isBigEndian = ReadField<uint16_t>(payload, 0) == 0;
        });
    });
    return isUsable;
}

}  // namespace

std::optional<MovSoundDescription> ReadSoundDescription(BoxBytes entry) {
    const SoundCodec* codec = std::ranges::find(kSoundCodecs, ReadField(entry, 4), &SoundCodec::type);
    if (codec == std::end(kSoundCodecs)) return std::nullopt;
    // The declared size cuts off what follows the entry; a size larger than the bytes at hand is
    // reduced to them.
    entry = entry.first(std::min<size_t>(entry.size(), ReadField(entry, 0)));
    const auto version = ReadField<uint16_t>(entry, 16);
    // A later version yields a description with format Unknown instead of an error, so the track
    // itself is kept.
    if (version >= std::size(kExtensionOffsets)) return MovSoundDescription{};
    // Also guarantees that the subspan for the extensions starts inside the entry.
    Require(entry.size() >= kExtensionOffsets[version]);

    MovSoundDescription sound =
        version == 2 ? ReadVersion2Fields(entry, *codec) : ReadClassicFields(entry, *codec, version);
    // Two channels of 24 bits give 6 bytes a block, and at 48 kHz 288,000 bytes a second. This has
    // to precede ReadExtensions, whose bit rate from "esds" replaces the product.
    sound.blockAlignment = static_cast<uint16_t>(uint32_t{sound.channels} * sound.bitsPerSample / 8);
    sound.averageBytesPerSecond = sound.blockAlignment * sound.sampleRate;
    if (!ReadExtensions(entry.subspan(kExtensionOffsets[version]), *codec, sound)) return std::nullopt;
    return sound;
}

}  // namespace Quen::MediaSources
