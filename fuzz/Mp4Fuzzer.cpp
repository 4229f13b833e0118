/*
 * Opens the input as an MP4 file in memory and delivers each track through a handler for each form
 * that its format offers. A second delivery, in the first form only, starts near the middle at
 * half speed and tolerates a second of lateness. It aborts when a handler reports more output than
 * its buffer holds.
 */
#include "PeloraVideoDesktop/mp4demux/Mp4Presentation.h"
#include "PeloraVideoDesktop/mp4demux/ReadAheadReader.h"
#include "PeloraVideoDesktop/mp4demux/SegmentWalk.h"

#include <cstdlib>

namespace {

using namespace Quen::Mp4;

void Deliver(const Mp4Track& track, size_t offer, AtomReader& file, const Segment& segment,
             int64_t latenessHns) {
    const std::unique_ptr<FormatHandler> handler = track.Format().CreateHandler(offer);
    // Sized once for the largest sample, so MaxOutputSize has to hold for every smaller one as
    // well.
    std::vector<uint8_t> buffer(handler->MaxOutputSize(track.LargestSampleSize()));
    ReadAheadReader reader(file);
    handler->StartStream();
    // The movie's own duration could end the walk before the last sample.
    for (SegmentWalk walk(track, segment, kTimeLimitHns, SegmentWalk::TinySamples::Keep); !walk.IsAtEnd();) {
        walk.SkipLateSamples(latenessHns);
        // Take may answer with no sample; the walk then goes on, and only IsAtEnd ends it.
        const std::optional<StoredSample> sample = walk.Take(buffer.size());
        if (sample && handler->PrepareOutput(buffer, reader, sample->offset, sample->size) > buffer.size())
            std::abort();
    }
}

}  // namespace

// The input is a whole file. Every track is delivered to its end in every form, and again after a seek.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Pelora::MemoryByteSource file({data, size});
    const Mp4Presentation presentation(file);
    for (const auto& track : presentation.Tracks()) {
        for (size_t offer = 0; offer < track->Format().OfferCount(); ++offer)
            Deliver(*track, offer, file, {}, 0);
        // Half the duration may fall between sync samples, so the start is moved to one.
        const Segment secondHalf = {.startHns = track->SnapToSyncSample(presentation.Duration() / 2),
                                    .stopHns = presentation.Duration(),
                                    .rate = 0.5};
        Deliver(*track, 0, file, secondHalf, Pelora::kHnsPerSecond);

        // One time and one flag for each timed sample: the two arrays must stay equally long.
        std::vector<int64_t> times(track->TimedSampleCount());
        std::vector<uint32_t> flags(times.size());
        track->PresentationTimes(times, flags);
    }
    return 0;
}
