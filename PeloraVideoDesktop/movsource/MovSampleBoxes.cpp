/*
 * Decodes the children of an "stbl" box into the tables of MovSampleBoxes, one box for each call
 * of Read. AppendEntries checks the declared count against the bytes present and passes each entry
 * to a small decoder. A repeated table is appended to the earlier one, while a repeated "stsz"
 * replaces it.
 */
#include "PeloraVideoDesktop/movsource/MovSampleBoxes.h"

namespace Quen::MediaSources {
namespace {

template <class Entry, class Decoder>
void AppendEntries(std::vector<Entry>& entries, BoxBytes payload, size_t entrySize, Decoder decode,
                   size_t countOffset = 4) {
    const uint32_t count = ReadField(payload, countOffset);
    const BoxBytes bytes = payload.subspan(countOffset + sizeof(count));
    // Checked before the reserve, so a false count cannot ask for more memory than the payload
    // justifies: 20 bytes of 8-byte entries allow a count of 2 at most.
    Require(count <= bytes.size() / entrySize);
    if (entries.empty()) entries.reserve(count);
    for (size_t index = 0; index < count; ++index)
        entries.push_back(decode(bytes.subspan(index * entrySize)));
}

template <class Integer>
Integer DecodeNumber(BoxBytes entry) {
    return ReadField<Integer>(entry, 0);
}

// Reads only the first two fields. For "stsc" the third, the sample description index, is dropped.
template <class Pair>
Pair DecodePair(BoxBytes entry) {
    return {ReadField(entry, 0), ReadField(entry, 4)};
}

}  // namespace

void MovSampleBoxes::Read(uint32_t type, BoxBytes payload) {
    switch (type) {
    case BoxType("stts"): return AppendEntries(timeToSample, payload, 8, DecodePair<Run>);
    case BoxType("stss"): return AppendEntries(syncSampleNumbers, payload, 4, DecodeNumber<uint32_t>);
    case BoxType("stsc"): return AppendEntries(sampleToChunk, payload, 12, DecodePair<ChunkLayout>);
    case BoxType("stco"): return AppendEntries(chunkOffsets, payload, 4, DecodeNumber<uint32_t>);
    case BoxType("co64"): return AppendEntries(chunkOffsets, payload, 8, DecodeNumber<uint64_t>);
    case BoxType("ctts"):
        Require(ReadField(payload, 0) == 0);
        return AppendEntries(compositionOffsets, payload, 8, DecodePair<Run>);
    case BoxType("stsz"):
        constantSampleSize = ReadField(payload, 4);
        sampleCount = ReadField(payload, 8);
        sampleSizes.clear();
        // The count at offset 8 is also sampleCount, so after the clear the list has exactly one
        // size a sample. MovSampleTable indexes it on that ground.
        if (constantSampleSize == 0) AppendEntries(sampleSizes, payload, 4, DecodeNumber<uint32_t>, 8);
        return;
    case BoxType("cslg"):
        if (!compositionEndTicks && payload.size() >= 24 && ReadVersion(payload) == 0)
            compositionEndTicks = ReadField<int32_t>(payload, 20);
        return;
    }
}

}  // namespace Quen::MediaSources
