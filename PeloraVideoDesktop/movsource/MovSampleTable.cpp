/*
 * Flattens the run-length tables of MovSampleBoxes into something that can be looked up by sample
 * index. The constructor validates the tables first, then chooses one of two forms: a list of
 * chunks for sound whose samples are all alike, or one entry a sample, filled in by passes for
 * times, offsets and sync flags. At hides the difference from its callers, and FindFirstAtOrAfter
 * searches through At. RunCursor and WalkChunks do the expanding, and both rely on the
 * constructor's checks.
 */
#include "PeloraVideoDesktop/movsource/MovSampleTable.h"

#include "platform/MediaTime.h"

#include <ranges>

namespace Quen::MediaSources {
namespace {

using Run = MovSampleBoxes::Run;

// A constant sample size lets a file declare records that no table entry stands behind. This many
// are 19 hours of video at 60 frames a second.
constexpr uint32_t kMaxUnlistedRecords = 1 << 22;

// Gives the value of each sample in turn. The last run serves all samples beyond the table.
class RunCursor {
public:
    // The runs must not be empty, as Next reads the front one. The table constructor checks the
    // durations, and composition offsets are applied only when there are some.
    explicit RunCursor(std::span<const Run> runs) : runs_(runs) {}

    // With runs of 2 samples at 100 ticks and 1 at 200, the calls give 100, 100, 200, 200 and so
    // on. The run is copied first because the cursor may move on before its value is returned.
    uint32_t Next() {
        const Run run = runs_.front();
        if (++position_ == run.sampleCount && runs_.size() > 1) {
            runs_ = runs_.subspan(1);
            position_ = 0;
        }
        return run.ticks;
    }

private:
    std::span<const Run> runs_;
    uint32_t position_ = 0;
};

// Calls visit(firstSample, sampleCount, fileOffset). The last offset serves all chunks beyond the table.
template <class Visitor>
void WalkChunks(const MovSampleBoxes& boxes, Visitor&& visit) {
    std::span layouts(boxes.sampleToChunk);
    // Layouts {1, 3} and {3, 2} with 10 samples give chunks of 3, 3, 2 and 2 samples, starting at
    // samples 0, 3, 6 and 8. The layout table counts chunks from 1, hence the chunk + 1.
    for (uint32_t chunk = 0, first = 0; first < boxes.sampleCount; ++chunk) {
        while (layouts.size() > 1 && layouts[1].firstChunk <= chunk + 1) layouts = layouts.subspan(1);
        const uint32_t remaining = boxes.sampleCount - first;
        const uint32_t declared = layouts.front().samplesPerChunk;
        // A declared 0 takes all remaining samples. The count is therefore at least 1, without
        // which the loop would not end.
        const uint32_t count = declared == 0 ? remaining : std::min(declared, remaining);
        visit(first, count, boxes.chunkOffsets[std::min<size_t>(chunk, boxes.chunkOffsets.size() - 1)]);
        first += count;
    }
}

// A sync table rules the compact form out because At reports each of its samples as sync;
// composition offsets do because At computes time from the index alone.
bool AreSamplesAlike(const MovSampleBoxes& boxes) {
    const auto lastsAsTheFirst = [&](const Run& run) {
        return run.ticks == boxes.timeToSample.front().ticks;
    };
    return boxes.constantSampleSize != 0 && boxes.compositionOffsets.empty() &&
           boxes.syncSampleNumbers.empty() && std::ranges::all_of(boxes.timeToSample, lastsAsTheFirst);
}

// Sound is timed from its exact tick count: a sum of truncated durations would lose six seconds an hour
// at 48 kHz.
void SetSoundTimes(MovSampleEntry& entry, uint64_t startTicks, uint32_t durationTicks, uint32_t timeScale) {
    const auto convert = [&](uint64_t ticks) {
        const auto limited = static_cast<int64_t>(std::min<uint64_t>(ticks, INT64_MAX));
        return Pelora::Rescale(limited, Pelora::kHnsPerSecond, timeScale);
    };
    entry.timeHns = convert(startTicks);
    // The difference of two converted positions makes each sample end where the next begins. At 48
    // kHz one tick is 208.33 units, yet three such samples add up to exactly 625.
    entry.durationHns = convert(startTicks + durationTicks) - entry.timeHns;
}

}  // namespace

int64_t AddSaturating(int64_t first, int64_t second) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(first, second, &sum)) return sum;
    // A sum overflows only when both numbers have the same sign, so the second alone tells the
    // direction.
    return second < 0 ? INT64_MIN : INT64_MAX;
}

int64_t ConvertTicksToHns(double ticks, uint32_t timeScale) {
    return timeScale == 0 ? 0 : Pelora::ConvertSecondsToHns(ticks / timeScale);
}

MovSampleTable::MovSampleTable(const MovSampleBoxes& boxes, Kind kind, uint32_t timeScale, uint64_t fileSize)
    : count_(boxes.sampleCount), timeScale_(timeScale) {
    // These checks are what allow front() on the runs and layouts, and size() - 1 on the chunk
    // offsets, further down.
    Require(count_ != 0 && timeScale != 0 && !boxes.timeToSample.empty());
    Require(!boxes.sampleToChunk.empty() && !boxes.chunkOffsets.empty());
    // Multiplied in 64 bits: 65,536 samples of 65,536 bytes would come to 0 in 32.
    Require(uint64_t{count_} * boxes.constantSampleSize <= fileSize);
    if (kind == Kind::Sound && AreSamplesAlike(boxes)) {
        BuildUniformChunks(boxes);
        return;
    }
    // Listed sizes cost the file four bytes a sample, which already bounds the entries. With a
    // constant size nothing does, so the limit applies here, after uniform sound has returned.
    Require(boxes.constantSampleSize == 0 || count_ <= kMaxUnlistedRecords, MovResult::OutOfMemory);
    entries_.resize(count_);
    BuildSampleTimes(boxes, kind);
    BuildSampleOffsets(boxes);
    BuildSyncFlags(boxes);
}

MovSampleEntry MovSampleTable::At(uint32_t index) const {
    if (uniformChunks_.empty()) return entries_[index];
    // Finds the first chunk that starts after the index and steps back one. With chunks at samples
    // 0, 3 and 6, index 4 falls in the one at 3, one sample in. The first chunk starts at sample
    // 0, so there is one to step back to.
    const Chunk& chunk = *std::prev(std::ranges::upper_bound(uniformChunks_, index, {}, &Chunk::firstSample));
    MovSampleEntry entry = {
        .size = uniformSize_,
        .isSync = true,
        .fileOffset = chunk.fileOffset + uint64_t{index - chunk.firstSample} * uniformSize_};
    SetSoundTimes(entry, uint64_t{index} * uniformTicks_, uniformTicks_, timeScale_);
    return entry;
}

uint32_t MovSampleTable::FindFirstAtOrAfter(int64_t timeHns) const {
    // Starts at 1 to leave out sample 0; the minimum keeps the range valid for a table without
    // samples.
    const auto indices = std::views::iota(std::min(1u, count_), count_);
    const auto isEarlier = [&](uint32_t index) { return At(index).timeHns < timeHns; };
    // Halving the range needs ascending times. Composition offsets may break that order, and then
    // the samples are tried one by one.
    const auto found = isInTimeOrder_ ? std::ranges::partition_point(indices, isEarlier)
                                      : std::ranges::find_if_not(indices, isEarlier);
    return found == indices.end() ? count_ : *found;
}

void MovSampleTable::BuildUniformChunks(const MovSampleBoxes& boxes) {
    uniformSize_ = boxes.constantSampleSize;
    uniformTicks_ = boxes.timeToSample.front().ticks;
    uniformChunks_.reserve(boxes.chunkOffsets.size());
    WalkChunks(boxes, [&](uint32_t firstSample, uint32_t, uint64_t fileOffset) {
        // Layouts may spread the samples over far more chunks than have offsets, so the excess is
        // limited as the entries are.
        Require(uniformChunks_.size() < boxes.chunkOffsets.size() + kMaxUnlistedRecords,
                MovResult::OutOfMemory);
        uniformChunks_.push_back({firstSample, fileOffset});
    });
}

// Must come before the composition offsets, which are added to the decoding times set here. Sound
// accumulates ticks, video accumulates converted durations.
void MovSampleTable::BuildSampleTimes(const MovSampleBoxes& boxes, Kind kind) {
    RunCursor durations(boxes.timeToSample);
    uint64_t startTicks = 0;
    int64_t startHns = 0;
    for (MovSampleEntry& entry : entries_) {
        const uint32_t ticks = durations.Next();
        if (kind == Kind::Sound) {
            SetSoundTimes(entry, startTicks, ticks, timeScale_);
            startTicks += ticks;
        } else {
            entry.timeHns = startHns;
            entry.durationHns = ConvertTicksToHns(ticks, timeScale_);
            startHns = AddSaturating(startHns, entry.durationHns);
        }
    }
    if (!boxes.compositionOffsets.empty()) ApplyCompositionOffsets(boxes);
}

void MovSampleTable::ApplyCompositionOffsets(const MovSampleBoxes& boxes) {
    isInTimeOrder_ = false;
    RunCursor offsets(boxes.compositionOffsets);
    for (MovSampleEntry& entry : entries_) {
        const uint32_t stored = offsets.Next();
        // With a composition shift box a stored 0xFFFFFFFF means -1, without one 4,294,967,295. A
        // double holds both exactly.
        const double ticks =
            boxes.compositionEndTicks ? double(static_cast<int32_t>(stored)) : double(stored);
        entry.timeHns = AddSaturating(entry.timeHns, ConvertTicksToHns(ticks, timeScale_));
    }
}

// WalkChunks covers each sample once, so no entry is left without size and offset. Within a chunk
// the samples lie back to back, so each offset is the previous one plus its size.
void MovSampleTable::BuildSampleOffsets(const MovSampleBoxes& boxes) {
    WalkChunks(boxes, [&](uint32_t firstSample, uint32_t sampleCount, uint64_t fileOffset) {
        for (uint32_t index = firstSample; index < firstSample + sampleCount; ++index) {
            MovSampleEntry& entry = entries_[index];
            entry.size = boxes.constantSampleSize != 0 ? boxes.constantSampleSize : boxes.sampleSizes[index];
            entry.fileOffset = fileOffset;
            fileOffset += entry.size;
        }
    });
}

void MovSampleTable::BuildSyncFlags(const MovSampleBoxes& boxes) {
    // Without a sync table all samples are sync samples. With one, only the listed numbers are,
    // and numbers outside 1 to the sample count are passed over.
    for (MovSampleEntry& entry : entries_) entry.isSync = boxes.syncSampleNumbers.empty();
    for (const uint32_t number : boxes.syncSampleNumbers) {
        if (number >= 1 && number <= count_) entries_[number - 1].isSync = true;
    }
}

}  // namespace Quen::MediaSources
