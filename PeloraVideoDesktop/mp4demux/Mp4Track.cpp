/*
 * Reads one track box into tables of sizes, times, sync samples and edits, and uses them to
 * convert between movie times and samples. The constructor sets the name last, so a track that
 * fails on the way keeps an empty name and counts as unsupported. Afterwards SampleAtTime finds a
 * starting position, NextSample steps on through samples and edits, and MovieTime maps a position
 * back to the movie's time line.
 */
#include "PeloraVideoDesktop/mp4demux/Mp4Track.h"

#include "PeloraVideoDesktop/mp4demux/TableBox.h"
#include "platform/FourCc.h"

namespace Quen::Mp4 {
namespace {

using Pelora::BoxType;

Atom* FindGrandchild(Atom& box, uint32_t childType, uint32_t grandchildType) {
    Atom* const child = box.FindChild(childType);
    return child ? child->FindChild(grandchildType) : nullptr;
}

bool IsEnabled(Atom& trackBox) {
    Atom* const header = trackBox.FindChild(BoxType("tkhd"));
    // The lowest bit of the word that holds version and flags marks an enabled track. A track
    // without this header counts as disabled.
    return header && (header->Buffer().Field<uint32_t>(0) & 1);
}

// Null unless the track has exactly one.
Atom* FindSampleEntry(Atom& sampleTable) {
    constexpr uint64_t kVersionZeroAndOneEntry = 1;
    Atom* const descriptions = sampleTable.FindChild(BoxType("stsd"));
    // Version, flags and entry count are read as one 64-bit number, so a single comparison
    // requires version 0, no flags and one entry. The entry itself starts behind these 8 bytes.
    if (!descriptions || descriptions->Buffer().Field<uint64_t>(0) != kVersionZeroAndOneEntry) return nullptr;
    descriptions->ScanChildren(sizeof(uint64_t));
    return descriptions->Child(0);
}

// Rates are in frames per 1000 seconds.
int64_t SnapFrameRate(int64_t rate) {
    constexpr struct {
        int64_t lowest, highest, common;
    } kRanges[] = {{23951, 23987, 23976},
                   {23988, 24099, 24000},
                   {24801, 25199, 25000},
                   {29801, 29984, 29970},
                   {29985, 30199, 30000}};
    // Both ends are inclusive, and a rate between the ranges stays as it is: 24500 remains 24500.
    for (const auto& range : kRanges) {
        if (rate >= range.lowest && rate <= range.highest) return range.common;
    }
    return rate;
}

}  // namespace

Mp4Track::Mp4Track(Atom& trackBox, const TimeHeader& movie, uint64_t fileLength, size_t index)
    : fileLength_(std::min<uint64_t>(fileLength, INT64_MAX)) {
    // Edit durations count ticks of the movie's time scale, so a scale of 0 would leave them
    // without meaning.
    if (movie.timeScale == 0 || !IsEnabled(trackBox)) return;
    Atom* const mediaBox = trackBox.FindChild(BoxType("mdia"));
    if (!mediaBox || !ParseMedia(*mediaBox, movie) || !ParseEdits(trackBox, movie)) return;
    name_ = std::string(format_.TypeName()) + ' ' + std::to_string(index + 1);
}

bool Mp4Track::ParseMedia(Atom& mediaBox, const TimeHeader& movie) {
    timeScale_ = ReadTimeHeader(mediaBox.FindChild(BoxType("mdhd"))).timeScale;
    Atom* const sampleTable = FindGrandchild(mediaBox, BoxType("minf"), BoxType("stbl"));
    // Refusing an empty size table here lets AverageSampleDuration divide by the count and
    // DetectPackedAudio ask for sample 0.
    if (!sampleTable || !sizes_.Parse(*sampleTable) || sizes_.SampleCount() == 0) return false;
    if (!syncSamples_.Parse(*sampleTable) || !times_.Parse(timeScale_, *sampleTable)) return false;

    const int64_t averageDurationHns = AverageSampleDuration(movie);
    Atom* const entry = FindSampleEntry(*sampleTable);
    if (!entry || !format_.Parse(averageDurationHns, *entry)) return false;
    if (format_.Kind() == TrackFormatKind::Audio) DetectPackedAudio();
    if (format_.IsVideo()) SnapFrameDuration(averageDurationHns);
    return true;
}

bool Mp4Track::ParseEdits(Atom& trackBox, const TimeHeader& movie) {
    if (Atom* const box = FindGrandchild(trackBox, BoxType("edts"), BoxType("elst"))) {
        const AtomBuffer buffer = box->Buffer();
        const bool isLong = buffer.Version() != 0;
        // An entry holds a duration, a media time and 4 bytes of rate that are not read: 4 + 4 + 4
        // bytes, or 8 + 8 + 4 in the long form.
        const auto table = TableBox::Open(buffer, isLong ? 20 : 12);
        if (!table) return false;
        for (uint32_t entry = 0; entry < table->Count(); ++entry) {
            const uint64_t duration = isLong ? table->Field<uint64_t>(entry) : table->Field<uint32_t>(entry);
            // Read as signed, so that an empty edit is -1 in both forms.
            const int64_t mediaTime =
                isLong ? table->Field<int64_t>(entry, 8) : table->Field<int32_t>(entry, 4);
            const int64_t durationHns =
                ConvertTicksToHns(std::min<uint64_t>(duration, INT64_MAX), movie.timeScale);
            // Edits lie end to end, each starting where the last one ends. Cutting the duration to
            // the room left below kTimeLimitHns keeps EndHns from overflowing. A media time that
            // is not positive skips the tick conversion, which could alter the -1 of an empty
            // edit.
            const int64_t startHns = edits_.empty() ? 0 : edits_.back().EndHns();
            edits_.push_back({.durationHns = std::min(durationHns, kTimeLimitHns - startHns),
                              .mediaTimeHns = mediaTime > 0 ? ConvertTicksToHns(mediaTime, timeScale_)
                                                            : LimitTime(mediaTime),
                              .startHns = startHns});
        }
    }
    // One edit that shows the whole media from the start stands in for a missing list, so lookups
    // can count on at least one entry.
    if (edits_.empty())
        edits_.push_back({.durationHns = times_.TotalDuration(), .mediaTimeHns = 0, .startHns = 0});
    return true;
}

// An edit list may show only part of the samples, so the movie's duration says nothing of their pace.
// It serves only a table whose samples last no time at all.
int64_t Mp4Track::AverageSampleDuration(const TimeHeader& movie) const {
    if (times_.SampleCount() > 0 && times_.TotalDuration() > 0)
        return times_.TotalDuration() / times_.SampleCount();
    return movie.durationHns / sizes_.SampleCount();
}

// Older writers give such a sample the size 1, newer ones its true size.
void Mp4Track::DetectPackedAudio() {
    const uint32_t frameSize = format_.Sound() ? format_.Sound()->BlockAlignment() : 0;
    // A frame of 16-bit stereo has 4 bytes, so a table that says 1 is given 4 instead.
    isPackedAudio_ = frameSize != 0 && (sizes_.Size(0) == 1 || sizes_.FixedSize() == frameSize);
    if (isPackedAudio_) sizes_.SetFrameSize(frameSize);
}

// Averages only durations within 20 percent of the given average, so that a few odd samples do not
// distort the rate. For 400000 it uses those strictly between 320000 and 480000.
void Mp4Track::SnapFrameDuration(int64_t averageHns) {
    constexpr SampleIndex kExaminedSamples = 60;
    constexpr int64_t kHnsPer1000Seconds = 1000 * Pelora::kHnsPerSecond;
    const int64_t lowerHns = Pelora::Rescale(averageHns, 80, 100);
    const int64_t upperHns = Pelora::Rescale(averageHns, 120, 100);
    int64_t sumHns = 0;
    int64_t count = 0;
    for (SampleIndex sample = 0; sample < std::min(sizes_.SampleCount(), kExaminedSamples); ++sample) {
        const int64_t durationHns = times_.Duration(sample);
        if (durationHns <= lowerHns || durationHns >= upperHns) continue;
        sumHns += durationHns;
        ++count;
    }
    // At least three samples must have qualified, or the format keeps its frame duration. A mean
    // of 333000 gives a rate of 30030, which snaps to 30000 and sets 333333.
    const int64_t rate = count > 2 ? SnapFrameRate(kHnsPer1000Seconds / (sumHns / count)) : 0;
    if (rate > 0) format_.SetFrameDuration(kHnsPer1000Seconds / rate);
}

SampleIndex Mp4Track::SampleCount() const {
    // Capped by the file's length in bytes, so a damaged table cannot claim an absurd number of
    // samples.
    return std::min(sizes_.SampleCount(), fileLength_);
}

SampleIndex Mp4Track::TimedSampleCount() const {
    return std::min(times_.SampleCount(), fileLength_);
}

uint32_t Mp4Track::LargestSampleSize() const {
    return static_cast<uint32_t>(std::min<int64_t>(sizes_.LargestSize(), fileLength_));
}

std::optional<TrackPosition> Mp4Track::SampleAtTime(int64_t movieTimeHns, Snap snap) const {
    int64_t timeHns = LimitTime(movieTimeHns);
    // Finds the first edit that ends after the time; an edit's end already belongs to the next
    // one. The search relies on the ends never decreasing, which ParseEdits ensures.
    for (auto edit = std::ranges::upper_bound(edits_, timeHns, {}, &EditListEntry::EndHns);
         edit != edits_.end(); ++edit) {
        // Matters once an empty edit has moved the time on: an edit of no length right behind it
        // ends at that same time and is passed over.
        if (edit->EndHns() <= timeHns) continue;
        // An empty edit shows nothing, so the search goes on from its end. With one from 0 to 2 s,
        // asking for 1 s finds what is shown at 2 s.
        if (edit->mediaTimeHns == EditListEntry::kEmpty) {
            timeHns = edit->EndHns();
            continue;
        }
        // If an edit shows media from 5 s on at movie time 2 s, movie time 3 s is media time 6 s.
        const auto sample = FindShownSample(timeHns - edit->startHns + edit->mediaTimeHns);
        if (!sample) break;
        return TrackPosition{static_cast<size_t>(edit - edits_.begin()),
                             snap == Snap::No ? *sample : syncSamples_.SyncBefore(*sample)};
    }
    return std::nullopt;
}

std::optional<SampleIndex> Mp4Track::FindShownSample(int64_t mediaTimeHns) const {
    if (!times_.HasCompositionOffsets()) return times_.SampleAtTime(mediaTimeHns);

    // Reordered samples are decoded some way ahead of being shown.
    constexpr int64_t kReorderingHns = Pelora::kHnsPerSecond / 2;
    // Starts half a second early and walks in decoding order to the first sample whose display
    // ends after the wanted time.
    for (SampleIndex sample = times_.SampleAtTime(mediaTimeHns - kReorderingHns); sample < SampleCount();
         ++sample) {
        const int64_t durationHns = times_.Duration(sample);
        if (mediaTimeHns < times_.PresentationTime(sample) + durationHns) return sample;
        // A sample without duration ends the walk, which could otherwise run through the rest of
        // the track.
        if (durationHns == 0) break;
    }
    return std::nullopt;
}

std::optional<TrackPosition> Mp4Track::NextSample(TrackPosition position) const {
    const TrackPosition next = {position.edit, position.sample + 1};
    const int64_t editEndHns = edits_[position.edit].EndHns();
    // The current edit goes on while the next sample starts before its end. Otherwise the end time
    // is looked up, which leads into a later edit or to the end of the track.
    if (next.sample < SampleCount() && MovieTime(next) < editEndHns) return next;
    return SampleAtTime(editEndHns, Snap::No);
}

int64_t Mp4Track::MovieTime(TrackPosition position) const {
    const EditListEntry& edit = edits_[position.edit];
    // Reverses the conversion in SampleAtTime: media time 6 s becomes movie time 3 s again.
    return times_.PresentationTime(position.sample) - edit.mediaTimeHns + edit.startHns;
}

int64_t Mp4Track::SnapToSyncSample(int64_t movieTimeHns) const {
    const auto position = SampleAtTime(movieTimeHns, Snap::ToSyncSample);
    // A sample beyond the time table has no time to report, so the caller's time is returned.
    if (!position || position->sample >= TimedSampleCount()) return movieTimeHns;
    // The sync sample may be one that the edit cuts away.
    return std::max(MovieTime(*position), edits_[position->edit].startHns);
}

void Mp4Track::PresentationTimes(std::span<int64_t> times, std::span<uint32_t> flags) const {
    times_.AllPresentationTimes(times);
    for (SampleIndex sample = 0; sample < std::ssize(flags); ++sample)
        flags[sample] = kTimeValidFlag | (syncSamples_.IsListedAsSync(sample) ? kSyncPointFlag : 0);
}

}  // namespace Quen::Mp4
