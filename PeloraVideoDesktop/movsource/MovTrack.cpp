/*
 * Reads one track's boxes into a MovTrack in two phases. ReadTrack walks the tree, with a callback
 * at each level that picks the box types it knows, and gathers header values, the codec and the
 * raw sample table boxes. Flatten then turns these into a duration and a sample table, once the
 * movie header's timing and the file size are known.
 */
#include "PeloraVideoDesktop/movsource/MovTrack.h"

#include <algorithm>

namespace Quen::MediaSources {
namespace {

constexpr uint32_t kVideoCodecs[] = {BoxType("Hap1"), BoxType("Hap5"), BoxType("Hap7"),
                                     BoxType("HapA"), BoxType("HapM"), BoxType("HapY"),
                                     BoxType("ncl1"), BoxType("nclc"), BoxType("nlc1")};

// The headers grow by three 64-bit fields after version 0. True for the layout of version 1.
bool CheckHeaderLayout(BoxBytes payload, size_t sizeInVersion0) {
    // Three fields widen from 4 to 8 bytes and so add 12: a media header of 24 bytes becomes 36.
    // Any other size is refused, so the fixed offsets used by the callers stay inside the payload.
    const uint8_t version = ReadVersion(payload);
    Require(payload.size() == sizeInVersion0 + (version == 0 ? 0 : 12));
    return version == 1;
}

MovTiming ReadTiming(BoxBytes payload, size_t sizeInVersion0) {
    if (CheckHeaderLayout(payload, sizeInVersion0))
        return {ReadField(payload, 20), ReadField<uint64_t>(payload, 24)};
    return {ReadField(payload, 12), ReadField(payload, 16)};
}

void ReadTrackHeader(BoxBytes payload, MovTrack& track) {
    const bool isWide = CheckHeaderLayout(payload, 84);
    track.id = ReadField(payload, isWide ? 20 : 12);
    // Width and height are 16.16 fixed point; the shift drops the fraction, so 0x07800000 gives
    // 1920.
    track.width = ReadField(payload, isWide ? 88 : 76) >> 16;
    track.height = ReadField(payload, isWide ? 92 : 80) >> 16;
}

// Edits are only checked: they take no part in the timing.
void ReadEditList(BoxBytes edits) {
    constexpr size_t kFieldsSize = 16;
    constexpr size_t kEntrySize = 12;
    const uint32_t size = ReadField(edits, 0);
    Require(ReadField(edits, 4) == BoxType("elst") && size >= kFieldsSize && size <= edits.size());
    const BoxBytes payload = edits.subspan(Pelora::BoxHeader::kShortSize);
    // The 16 bytes are the box header, the version with its flags, and the entry count. A box of
    // 40 bytes therefore has room for two entries, and a count of 3 is refused.
    Require(ReadVersion(payload) < 64 && ReadField(payload, 4) <= (size - kFieldsSize) / kEntrySize);
}

// Only the first description counts.
void ReadSampleDescription(BoxBytes payload, MovTrack& track) {
    // Eight bytes of version, flags and count, then the size and format of the first entry, make
    // the 16 that are needed here. A shorter box leaves the codec at 0.
    if (ReadField(payload, 4) == 0 || payload.size() < 16) return;
    const BoxBytes entry = payload.subspan(8);
    const uint32_t format = ReadField(entry, 4);
    // The handler type must be known by now, so "hdlr" has to be read before "minf"; otherwise the
    // track is neither video nor sound and its codec stays 0.
    if (track.IsVideo() && std::ranges::count(kVideoCodecs, format) != 0) track.codec = format;
    if (!track.IsSound()) return;
    if (const std::optional<MovSoundDescription> sound = ReadSoundDescription(entry)) {
        track.codec = format;
        track.sound = *sound;
    }
}

void ReadSampleTable(BoxBytes table, MovTrack& track) {
    WalkChildren(table, [&](uint32_t type, BoxBytes payload) {
        if (type == BoxType("stsd")) return ReadSampleDescription(payload, track);
        track.boxes.Read(type, payload);
    });
}

void ReadMediaInformation(BoxBytes information, MovTrack& track) {
    WalkChildren(information, [&](uint32_t type, BoxBytes payload) {
        if (type == BoxType("stbl")) ReadSampleTable(payload, track);
    });
}

uint32_t ReadHandlerType(BoxBytes payload) {
    Require(payload.size() >= 24);
    return ReadField(payload, 8);
}

void ReadMedia(BoxBytes media, MovTrack& track) {
    WalkChildren(media, [&](uint32_t type, BoxBytes payload) {
        switch (type) {
        case BoxType("hdlr"): track.handlerType = ReadHandlerType(payload); break;
        case BoxType("mdhd"): track.timing = ReadTiming(payload, 24); break;
        case BoxType("minf"): ReadMediaInformation(payload, track); break;
        }
    });
}

}  // namespace

MovTiming ReadMovieHeader(BoxBytes payload) {
    return ReadTiming(payload, 100);
}

MovTrack ReadTrack(BoxBytes payload) {
    MovTrack track;
    WalkChildren(payload, [&](uint32_t type, BoxBytes child) {
        switch (type) {
        case BoxType("tkhd"): return ReadTrackHeader(child, track);
        case BoxType("edts"): return ReadEditList(child);
        case BoxType("mdia"): return ReadMedia(child, track);
        }
    });
    return track;
}

void MovTrack::Flatten(const MovTiming& movie, uint64_t fileSize) {
    if (timing.timeScale == 0) timing.timeScale = movie.timeScale;
    if (timing.durationTicks == 0) timing.durationTicks = movie.durationTicks;
    // A composition end, where there is one, takes precedence over the declared duration.
    const double ticks =
        boxes.compositionEndTicks ? *boxes.compositionEndTicks : static_cast<double>(timing.durationTicks);
    durationHns = ConvertTicksToHns(ticks, timing.timeScale);

    // QuickTime's older writers give uncompressed sound a sample size of 1, and mean one audio frame.
    if (sound.IsUncompressed() && boxes.constantSampleSize == 1 && sound.blockAlignment > 1)
        boxes.constantSampleSize = sound.blockAlignment;
    // This comes last because the table is built from the time scale and the constant sample size
    // as settled above. Other kinds of track keep an empty table.
    if (IsVideo() || IsSound()) {
        const auto kind = IsVideo() ? MovSampleTable::Kind::Video : MovSampleTable::Kind::Sound;
        samples = MovSampleTable(boxes, kind, timing.timeScale, fileSize);
    }
    // With the boxes gone, a second call would build an empty table.
    boxes = {};
}

}  // namespace Quen::MediaSources
