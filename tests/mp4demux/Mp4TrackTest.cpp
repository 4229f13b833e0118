/*
 * Builds small movies in memory, damages or reshapes their boxes, and checks which tracks the
 * parser keeps and how they answer questions about time. Each test changes the box tree first and
 * parses afterwards, because a parse writes the tree to bytes anew and works on those. Expected
 * times are in units of 100 ns, and a position is the index of an edit followed by that of a
 * sample, both from zero.
 */
#include "tests/mp4demux/TestMovie.h"

#include <gtest/gtest.h>

#include <functional>

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;
using Snap = Mp4Track::Snap;

TEST(Mp4Presentation, SkipsAndCountsATrackThatItCannotDeliver) {
    using Damage = std::function<void(TestMovie&)>;
    // Among the faults are a cleared enabled bit, a media time scale of zero, an edit list that
    // announces two edits but holds one, an entry count that differs from the entries, a table of
    // version 1, no samples at all, and chunk runs that start at 5 and then go back to 2.
    std::vector<Damage> damages = {
        [](TestMovie& movie) { movie.Track().At("tkhd").fields[3] = 2; },
        [](TestMovie& movie) { movie.Track().At("mdia/mdhd").fields = Big32({0, 0, 0, 0, 100}); },
        [](TestMovie& movie) { movie.Track().Put({"edts", {}, {{"elst", Big32({0, 2, 100, 0, 0})}}}); },
        [](TestMovie& movie) { movie.Tables().At("stsd").fields = Big32({0, 2}); },
        [](TestMovie& movie) { movie.Tables().At("stsd").children.clear(); },
        [](TestMovie& movie) { movie.Tables().At("stsz").fields[0] = 1; },
        [](TestMovie& movie) { movie.Put({"stsz", Big32({0, 8, 0})}); },
        [](TestMovie& movie) { movie.Put({"stss", Big32({1 << 24, 0})}); },
        [](TestMovie& movie) { movie.Put(MakeTableBox("stsc", 3, {5, 1, 1, 2, 1, 1})); },
    };
    for (const char* path : {"tkhd", "mdia", "mdia/mdhd", "mdia/minf", "mdia/minf/stbl"})
        damages.push_back([=](TestMovie& movie) { movie.Track().At(path).type = "free"; });
    for (const char* table : {"stsd", "stts", "stsc", "stsz", "stco"}) {
        damages.push_back([=](TestMovie& movie) { movie.Tables().At(table).type = "free"; });
        // Without its last byte the table is shorter than its own header or count requires.
        damages.push_back([=](TestMovie& movie) { movie.Tables().At(table).fields.pop_back(); });
    }

    for (const Damage& damage : damages) {
        SCOPED_TRACE(&damage - damages.data());
        TestMovie movie;
        // The copy is taken before the damage, so an intact second track remains to show that a
        // bad one costs only itself.
        movie.file.At("moov").children.push_back({"cctk", {}, movie.Track().children});
        damage(movie);
        const Mp4Presentation presentation = movie.Parse();
        EXPECT_EQ(presentation.SkippedTrackCount(), 1);
        ASSERT_EQ(presentation.Tracks().size(), 1u);
        EXPECT_EQ(presentation.Tracks()[0]->Name(), "Hap 2");
    }
}

TEST(Mp4Presentation, HasNoTracksWithoutAMovieOrItsHeader) {
    for (const char* path : {"moov", "moov/mvhd"}) {
        TestMovie movie;
        movie.file.At(path).type = "free";
        EXPECT_TRUE(movie.Parse().Tracks().empty()) << path;
    }
}

TEST(Mp4Presentation, ReadsLongHeadersAndEditsWithoutOverflow) {
    constexpr uint64_t kScale = 1'000'000'000;
    TestMovie movie;
    // Version 1 in the top byte makes the dates and the duration 64 bits wide. 7200 * 10^9 ticks
    // times 10^7 units a second is 7.2 * 10^19, more than 64 bits hold, so a plain product would
    // overflow.
    movie.file.At("moov/mvhd").fields = Join({Big32({1 << 24, 0, 0, 0, 0, kScale}), Big64({7200 * kScale})});
    // The first edit lasts an hour and is empty, its media time being minus one. The second starts
    // at media tick 20, so a search at time 0 moves on to sample 20 of edit 1.
    const Bytes edits = Join(
        {Big32({1 << 24, 2}), Big64({3600 * kScale, UINT64_MAX}), Bytes(4), Big64({kScale, 20}), Bytes(4)});
    movie.Track().Put({"edts", {}, {{"elst", edits}}});
    EXPECT_EQ(movie.Parse().Duration(), 7200 * kSecond);
    const auto track = movie.ParseTrack();
    ASSERT_EQ(track->SampleAtTime(0, Snap::No), (TrackPosition{1, 20}));
    EXPECT_EQ(track->MovieTime({1, 20}), 3600 * kSecond);
}

// The movie's duration over the sample count is what an edit list leaves of the samples' pace.
TEST(Mp4Track, SnapsTheFrameDurationOfTheSamplesToACommonRate) {
    // With a time scale of 10'000'000 a tick is 100 ns. 417'200 snaps to 1001/24000 s, 417'083,
    // which is nearer than the 416'666 of 24 a second. With the long first frame the average is
    // (4'000'000 + 99 * 401'000) / 100, about 437'000, yet the other 99 decide.
    const struct {
        std::vector<uint32_t> runs;
        uint32_t movieAverageHns;
        int64_t frameDurationHns;
    } cases[] = {{{100, 417'200}, 417'200, 417'083},
                 {{100, 416'000}, 416'000, 416'666},
                 {{100, 401'000}, 401'000, 400'000},
                 {{100, 334'000}, 334'000, 333'667},
                 {{30, 333'333, 70, 333'334}, 333'333, 333'333},
                 {{100, 200'000}, 210'000, 200'000},
                 {{1, 4'000'000, 99, 401'000}, 437'000, 400'000},  // the long first frame is left out
                 {{2, 4'000'000, 98, 100'000}, 178'000, 178'000},  // too few are near the average
                 {{100, 333'333}, 222'222, 333'333},               // two thirds are shown
                 {{100, 333'333}, 666'666, 333'333}};              // or each twice
    for (const auto& c : cases) {
        const auto track = TestMovie()
                               .SetTimes(kSecond, 100 * c.movieAverageHns)
                               .Put(MakeTableBox("stts", 2, c.runs))
                               .ParseTrack();
        EXPECT_EQ(track->Format().FrameDuration(), c.frameDurationHns) << "case " << &c - cases;
    }
}

TEST(Mp4Track, FindsTheSampleThatIsShownAtATime) {
    const TestBox sync = MakeTableBox("stss", 1, {1, 21, 41});
    // An empty second, then samples 25 to 34, then 0 to 9. At 1.5 s sample 30 is shown and snaps
    // to sync sample 20, which lies before the edit's media, so the key frame's time is the edit's
    // start, 1 s.
    const auto edited = TestMovie().Put(sync).PutEdits({10, kEmptyEdit, 0, 10, 25, 0, 10, 0, 0}).ParseTrack();
    // Shown in the order 0 2 3 1, from a tenth of a second on.
    const auto reordered =
        TestMovie(4).Put(MakeTableBox("ctts", 2, {1, 1, 1, 3, 2, 0})).PutEdits({9, 1, 0}).ParseTrack();
    // Sample 1 is shown before the start.
    const auto leading = TestMovie().Put({"ctts", Big32({1 << 24, 2, 1, 0, 1, 0xFFFFFFFE})}).ParseTrack();
    // The cases hold references, so the tracks above must outlive the table. Where no sample is
    // left there is no position, and snapping returns the time unchanged.
    const struct {
        const Mp4Track& track;
        int64_t timeHns;
        std::optional<TrackPosition> exact, snapped;
        int64_t keyFrameHns;
    } cases[] = {{*edited, kSecond / 2, {{1, 25}}, {{1, 20}}, kSecond},
                 {*edited, 15'000'000, {{1, 30}}, {{1, 20}}, kSecond},
                 {*edited, 27'000'000, {{2, 7}}, {{2, 0}}, 2 * kSecond},
                 {*edited, 3 * kSecond, {}, {}, 3 * kSecond},
                 {*edited, INT64_MAX, {}, {}, INT64_MAX},
                 {*reordered, 500'000, {{0, 0}}, {{0, 0}}, 0},
                 {*reordered, 3'500'000, {{0, 1}}, {{0, 1}}, 3'000'000},
                 {*reordered, 4'000'000, {}, {}, 4'000'000},
                 {*leading, 3'500'000, {{0, 3}}, {{0, 3}}, 3'000'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(c.track.SampleAtTime(c.timeHns, Snap::No), c.exact);
        EXPECT_EQ(c.track.SampleAtTime(c.timeHns, Snap::ToSyncSample), c.snapped);
        EXPECT_EQ(c.track.SnapToSyncSample(c.timeHns), c.keyFrameHns);
    }
}

TEST(Mp4Track, BelievesNoCountOrSizeBeyondTheFile) {
    TestMovie movie;
    movie.Put({"stsz", Big32({0, INT32_MAX, INT32_MAX})}).Put(MakeTableBox("stts", 2, {UINT32_MAX, 1}));
    const auto track = movie.ParseTrack();
    // The movie is unchanged since the parse, so this is the length that the parser saw, and it
    // caps both counts and the size.
    const int64_t fileSize = std::ssize(movie.file.Write());
    EXPECT_EQ(track->SampleCount(), fileSize);
    EXPECT_EQ(track->TimedSampleCount(), fileSize);
    EXPECT_EQ(track->LargestSampleSize(), fileSize);
}

}  // namespace
}  // namespace Pelora::Testing
