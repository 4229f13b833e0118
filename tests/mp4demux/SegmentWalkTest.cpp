/*
 * Checks which stored bytes a SegmentWalk hands out for a part of a movie, and with what times.
 * Walk parses a movie, takes buffers until the end and writes them as text, so that one comparison
 * covers order, place, size and time. The last test drives the walk itself, because it has to
 * report lateness before the first sample is taken.
 */
#include "PeloraVideoDesktop/mp4demux/SegmentWalk.h"

#include "tests/mp4demux/TestMovie.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;
using TinySamples = SegmentWalk::TinySamples;

// Each buffer as "offset+size@time/duration", with offsets from the first frame and times in 10 ms.
std::string Walk(const TestMovie& movie, const Segment& segment = {},
                 TinySamples tinySamples = TinySamples::Skip) {
    const auto track = movie.ParseTrack();
    std::ostringstream text;
    for (SegmentWalk walk(*track, segment, movie.Parse().Duration(), tinySamples); !walk.IsAtEnd();) {
        const auto sample = walk.Take(track->LargestSampleSize());
        // A take may yield nothing before the end is reached, so only IsAtEnd ends the loop.
        if (!sample) continue;
        text << sample->offset - kMovFirstFrameOffset << '+' << sample->size << '@'
             << sample->movieTimeHns / 100'000 << '/' << sample->durationHns / 100'000 << ' ';
    }
    return text.str();
}

TEST(SegmentWalk, FollowsTheEditsAndEndsAtTheStop) {
    TestMovie movie;
    movie.SetTimes(100, 1000).Put(MakeTableBox("stts", 2, {100, 10})).Put(MakeTableBox("stss", 1, {1, 51}));
    // The second edit starts at 100 with sample 51, in units of 10 ms. Decoding needs sync sample
    // 50, which comes first with the time 90, and sample 52 is cut to 5 where the edit ends at
    // 115. The edit of no duration shows nothing, and 20 empty units put sample 0 at 135.
    movie.PutEdits({100, kEmptyEdit, 0, 15, 510, 0, 0, 700, 0, 20, kEmptyEdit, 0, 20, 0, 0});
    EXPECT_EQ(Walk(movie), "400+8@90/10 408+8@100/10 416+8@110/5 0+8@135/10 8+8@145/10 ");
    EXPECT_EQ(Walk(movie, {.startHns = 15'000'000}), "0+8@135/10 8+8@145/10 ");
    EXPECT_EQ(Walk(movie, {.stopHns = 11'000'000}), "400+8@90/10 408+8@100/10 ");
    EXPECT_EQ(Walk(movie, {.startHns = 15'500'000}), "");
    // SetTimes changes the movie in place, so this check has to stay last.
    EXPECT_EQ(Walk(movie.SetTimes(100, 100)), "400+8@90/10 ") << "the movie ends before the track";
}

TEST(SegmentWalk, LeavesOutSamplesThatAreTinyOrHaveNoPlace) {
    TestMovie movie(6);
    // Sample 1 has three bytes and sample 3 no duration, so they appear only when tiny samples are
    // kept. Sample 2 has no bytes and sample 5 no chunk, so they are missing either way.
    movie.Put({"stsz", Big32({0, 0, 6, 4, 3, 0, 8, 8, 8})}).Put(MakeTableBox("stts", 2, {3, 1, 1, 0, 2, 1}));
    movie.Put(MakeTableBox("stco", 1, {24, 32, 40, 48, 56}));
    EXPECT_EQ(Walk(movie), "0+4@0/10 32+8@30/10 ");
    EXPECT_EQ(Walk(movie, {}, TinySamples::Keep), "0+4@0/10 8+3@10/10 24+8@30/0 32+8@30/10 ");
}

TEST(SegmentWalk, GathersNeighbouringAudioFramesIntoBuffersOfAChunk) {
    for (const uint32_t listedSize : {1, 4}) {
        const TestMovie movie = MakePackedAudioMovie(listedSize);
        EXPECT_EQ(Walk(movie), "0+256@0/64 256+256@64/64 544+256@128/64 512+32@192/8 ");
        // Frame 50 starts at byte 200. The first buffer runs across the border of two adjoining
        // chunks, the second ends at byte 512 because the next chunk lies elsewhere, and the third
        // stops at frame 150.
        EXPECT_EQ(Walk(movie, {.startHns = kSecond / 2, .stopHns = 15'000'000}),
                  "200+256@50/64 456+56@114/14 544+88@128/22 ");
    }
}

TEST(SegmentWalk, MakesUpForLatenessBySkippingToSyncSamples) {
    // 0.3 s covers three frames at rate 1 and the walk resumes at frame 4; at rate 2 it covers six
    // and resumes at 7. With sync samples 0, 10 and 20, a lateness of 0.4 s skips nothing, 0.5 s
    // leads to 10, and 9 s to the last, 20.
    const struct {
        std::vector<uint32_t> syncNumbers;
        int64_t latenessHns;
        double rate;
        uint64_t frame;
    } cases[] = {{{}, 500'000, 1, 0},
                 {{}, 600'000, 1, 1},
                 {{}, 3'000'000, 1, 4},
                 {{}, 3'000'000, 2, 7},
                 {{}, INT64_MAX, 1, 99},
                 {{1, 11, 21}, 4'000'000, 1, 0},
                 {{1, 11, 21}, 5'000'000, 1, 10},
                 {{1, 11, 21}, 9 * kSecond, 1, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const auto track = TestMovie().Put(MakeTableBox("stss", 1, c.syncNumbers)).ParseTrack();
        SegmentWalk walk(*track, {.rate = c.rate}, 10 * kSecond, TinySamples::Skip);
        EXPECT_EQ(walk.SkipLateSamples(c.latenessHns), c.frame != 0);
        const StoredSample sample = walk.Take(TestMovie::kFrameSize).value();
        EXPECT_EQ(sample.offset, kMovFirstFrameOffset + c.frame * TestMovie::kFrameSize);
        // The sample keeps the time that the walk had reached, not its own, which would be 1 s for
        // frame 10.
        EXPECT_EQ(sample.movieTimeHns, 0);
    }
}

}  // namespace
}  // namespace Pelora::Testing
