#pragma once

#include "PeloraVideoDesktop/mp4demux/Atom.h"
#include "PeloraVideoDesktop/mp4demux/RunList.h"

#include <optional>

namespace Quen::Mp4 {

// The samples from which decoding can start. In a track that lists none, that is every sample.
class SyncSampleTable {
public:
    // Call it once.
    [[nodiscard]] bool Parse(Atom& sampleTable);

    bool IsListedAsSync(SampleIndex sample) const;
    // At or before the sample; 0 when the first listed one comes later.
    SampleIndex SyncBefore(SampleIndex sample) const;
    std::optional<SampleIndex> SyncAfter(SampleIndex sample) const;

private:
    struct Group {
        SampleIndex firstSample;
    };

    bool IsAllSync() const { return groups_.Runs().empty(); }

    RunList<Group> groups_;
};

}  // namespace Quen::Mp4
