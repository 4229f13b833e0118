/*
 * Turns the 1-based sample numbers of "stss" into a rising list of 0-based group starts, which the
 * lookups search. A group runs from one listed sample up to the next. An empty list, as when the
 * box is missing, makes every sample a sync sample.
 */
#include "PeloraVideoDesktop/mp4demux/SyncSampleTable.h"

#include "PeloraVideoDesktop/mp4demux/TableBox.h"
#include "platform/FourCc.h"

namespace Quen::Mp4 {

bool SyncSampleTable::Parse(Atom& sampleTable) {
    Atom* const box = sampleTable.FindChild(Pelora::BoxType("stss"));
    if (!box) return true;
    const auto table = TableBox::Open(box->Buffer(), sizeof(uint32_t));
    if (!table || table->Version() != 0) return false;

    uint32_t highestNumber = 0;
    for (uint32_t entry = 0; entry < table->Count(); ++entry) {
        const auto number = table->Field<uint32_t>(entry);
        // Drops zeros, duplicates and numbers out of order, so starts only rise and number - 1
        // cannot wrap: 1, 31, 31, 20, 61 gives 0, 30, 60.
        if (number <= highestNumber) continue;
        highestNumber = number;
        groups_.Append({number - 1});
    }
    return true;
}

bool SyncSampleTable::IsListedAsSync(SampleIndex sample) const {
    const Group* const group = groups_.Find(sample);
    return group ? group->firstSample == sample : IsAllSync();
}

SampleIndex SyncSampleTable::SyncBefore(SampleIndex sample) const {
    if (IsAllSync()) return sample;
    const Group* const group = groups_.Find(sample);
    return group ? group->firstSample : 0;
}

std::optional<SampleIndex> SyncSampleTable::SyncAfter(SampleIndex sample) const {
    if (IsAllSync()) return sample + 1;
    const size_t next = groups_.CountStarted(sample);
    if (next == groups_.Runs().size()) return std::nullopt;
    return groups_.Runs()[next].firstSample;
}

}  // namespace Quen::Mp4
