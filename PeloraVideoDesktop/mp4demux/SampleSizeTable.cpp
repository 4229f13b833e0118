/*
 * Loads the size and chunk tables of a track and works out from them where a sample lies.
 * SampleOffset finds the run of chunks that holds the sample, takes the offset of its chunk, and
 * adds the sizes of the samples before it in that chunk. Sizes are kept as running totals, so both
 * a size and a distance are one subtraction.
 */
#include "PeloraVideoDesktop/mp4demux/SampleSizeTable.h"

#include "PeloraVideoDesktop/mp4demux/TableBox.h"
#include "platform/FourCc.h"

namespace Quen::Mp4 {
namespace {

using Pelora::BoxType;

// A file may hold all of its sound in one chunk, and a pin asks for thirty buffers of the largest size.
constexpr uint64_t kLargestSoundBuffer = 1 << 20;

}  // namespace

bool SampleSizeTable::Parse(Atom& sampleTable) {
    Atom* const sizes = sampleTable.FindChild(BoxType("stsz"));
    Atom* const chunkRuns = sampleTable.FindChild(BoxType("stsc"));
    if (!sizes || !chunkRuns || !ParseSizes(*sizes) || !ParseChunkRuns(*chunkRuns)) return false;
    // The 64-bit table is looked at only when there is no 32-bit one.
    if (Atom* const offsets = sampleTable.FindChild(BoxType("stco")))
        return ParseChunkOffsets<uint32_t>(*offsets);
    Atom* const longOffsets = sampleTable.FindChild(BoxType("co64"));
    return longOffsets && ParseChunkOffsets<uint64_t>(*longOffsets);
}

bool SampleSizeTable::ParseSizes(Atom& box) {
    constexpr uint32_t kFixedSizeOffset = 4;
    constexpr uint32_t kCountOffset = 8;
    const AtomBuffer buffer = box.Buffer();
    largestSize_ = fixedSize_ = buffer.Field<uint32_t>(kFixedSizeOffset);
    // With a fixed size no list follows the count, so the entries are opened as 0 bytes long.
    const auto table = TableBox::Open(buffer, fixedSize_ ? 0 : sizeof(uint32_t), kCountOffset);
    if (!table || table->Version() != 0 || table->Count() > INT32_MAX) return false;
    sampleCount_ = table->Count();
    if (fixedSize_) return true;

    listedBytesBefore_.reserve(sampleCount_ + 1);
    for (uint32_t sample = 0; sample < table->Count(); ++sample) {
        const auto size = table->Field<uint32_t>(sample);
        largestSize_ = std::max(largestSize_, size);
        // Sizes 10, 20 and 30 become the totals 0, 10, 30 and 60, so sample 1 has 30 - 10 = 20
        // bytes.
        listedBytesBefore_.push_back(listedBytesBefore_.back() + size);
    }
    return true;
}

bool SampleSizeTable::ParseChunkRuns(Atom& box) {
    const auto table = TableBox::Open(box.Buffer(), 12);
    if (!table) return false;
    if (table->Count() == 0) chunkRuns_.Append({.firstSample = 0, .firstChunk = 0, .samplesPerChunk = 1});

    ChunkRun run = {};
    for (uint32_t entry = 0; entry < table->Count(); ++entry) {
        const auto chunkNumber = table->Field<uint32_t>(entry);
        // Chunk numbers in the file count from 1, firstChunk from 0. This turns down 0 and falling
        // numbers, which would make the subtraction below wrap around. A repeated number passes
        // and leaves the earlier run empty.
        if (chunkNumber <= run.firstChunk) return false;
        // The entries (chunk 1, 3 samples each) and (chunk 5, 2 samples each) put 4 * 3 = 12
        // samples in the first run, so the second starts at sample 12 and chunk index 4.
        const uint64_t samplesInRun = uint64_t{chunkNumber - 1 - run.firstChunk} * run.samplesPerChunk;
        if (samplesInRun > static_cast<uint64_t>(INT32_MAX - run.firstSample))
            break;  // no sample gets that far
        run = {run.firstSample + static_cast<SampleIndex>(samplesInRun), chunkNumber - 1,
               table->Field<uint32_t>(entry, 4)};
        chunkRuns_.Append(run);
    }
    return true;
}

template <class Offset>
bool SampleSizeTable::ParseChunkOffsets(Atom& box) {
    const auto table = TableBox::Open(box.Buffer(), sizeof(Offset));
    if (!table) return false;
    chunkOffsets_.resize(table->Count());
    for (uint32_t chunk = 0; chunk < table->Count(); ++chunk)
        chunkOffsets_[chunk] = table->Field<Offset>(chunk);
    return true;
}

uint64_t SampleSizeTable::BytesBefore(SampleIndex sample) const {
    // Listed samples past the end are held to the final total, so their size comes out as 0.
    return fixedSize_ ? static_cast<uint64_t>(sample) * fixedSize_
                      : listedBytesBefore_[std::min(sample, sampleCount_)];
}

uint32_t SampleSizeTable::Size(SampleIndex sample) const {
    return static_cast<uint32_t>(BytesBefore(sample + 1) - BytesBefore(sample));
}

std::optional<uint64_t> SampleSizeTable::SampleOffset(SampleIndex sample) const {
    const ChunkRun* const run = chunkRuns_.Find(sample);
    if (!run || run->samplesPerChunk == 0) return std::nullopt;
    const SampleIndex indexInRun = sample - run->firstSample;
    // With the second run starting at sample 12 and chunk 4, two samples to a chunk, sample 15 is
    // in chunk 4 + 3 / 2 = 5, behind one other sample.
    const uint64_t chunk = run->firstChunk + indexInRun / run->samplesPerChunk;
    if (chunk >= chunkOffsets_.size()) return std::nullopt;

    const uint64_t offsetInChunk =
        BytesBefore(sample) - BytesBefore(sample - indexInRun % run->samplesPerChunk);
    if (offsetInChunk > UINT64_MAX - chunkOffsets_[chunk]) return std::nullopt;
    return chunkOffsets_[chunk] + offsetInChunk;
}

void SampleSizeTable::SetFrameSize(uint32_t frameSize) {
    fixedSize_ = frameSize;
    for (const ChunkRun& run : chunkRuns_.Runs()) {
        // Frames of 4 bytes, 1024 to a chunk, ask for 4096 bytes; 441000 to a chunk would be
        // 1764000 and are held to 1048576.
        const uint64_t chunkSize = uint64_t{frameSize} * run.samplesPerChunk;
        largestSize_ = std::max<uint32_t>(largestSize_, std::min(chunkSize, kLargestSoundBuffer));
    }
}

}  // namespace Quen::Mp4
