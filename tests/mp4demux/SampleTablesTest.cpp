/*
 * Checks the tables that place samples in the file, find sync samples and convert between samples
 * and times. Each test puts raw tables into a TestMovie, parses it whole and then questions the
 * table objects of the resulting track. The file numbers chunks and sync samples from one, while
 * the lookups count samples from zero.
 */
#include "tests/mp4demux/TestMovie.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;

TEST(SampleSizeTable, PlacesSamplesInTheirChunks) {
    // Chunks 1 and 2 hold ten samples each and those from chunk 3 on hold five, 30 in four chunks.
    // Sample 19 is therefore the tenth of chunk 2, at 2000 + 9 * 8 = 2072, and sample 30 has no
    // place.
    const TestBox runs = MakeTableBox("stsc", 3, {1, 10, 1, 3, 5, 1});
    const TestBox fixed = {"stsz", Big32({0, 8, 100})};
    // Four sizes are listed, 5 to 8. Sample 3 lies at 1000 + 5 + 6 + 7 = 1018, and samples past
    // the list count as empty, so sample 7 lies at 1026.
    const TestBox listed = {"stsz", Big32({0, 0, 4, 5, 6, 7, 8})};
    const struct {
        TestBox sizes, runs;
        SampleIndex sample;
        std::optional<uint64_t> offset;
    } cases[] = {{fixed, runs, 19, 2072},
                 {fixed, runs, 25, 4000},
                 {fixed, runs, 30, std::nullopt},
                 {listed, runs, 3, 1018},
                 {listed, runs, 7, 1026},
                 {fixed, MakeTableBox("stsc", 3, {}), 2, 3000},
                 {fixed, MakeTableBox("stsc", 3, {1, 0, 1, 2, 4, 1}), 1, 2008},
                 {fixed, MakeTableBox("stsc", 3, {1, 0, 1}), 0, std::nullopt},
                 {fixed, MakeTableBox("stsc", 3, {1, 0xFFFFFFFF, 1, 0xFFFFFFFF, 1, 1}), 99, 1792}};
    for (const auto& c : cases) {
        const auto track = TestMovie()
                               .Put(c.sizes)
                               .Put(c.runs)
                               .Put(MakeTableBox("stco", 1, {1000, 2000, 3000, 4000}))
                               .ParseTrack();
        EXPECT_EQ(track->Sizes().SampleOffset(c.sample), c.offset) << "case " << &c - cases;
    }
}

TEST(SampleSizeTable, ReadsListedSizesAndLongOffsets) {
    TestMovie movie;
    // Assigning over the stco box replaces it by one with two words an offset, the high one first,
    // so sample 1 in chunk 2 lies at 0x500000006.
    movie.Put({"stsz", Big32({0, 0, 3, 5, 9, 7})}).Tables().At("stco") =
        MakeTableBox("co64", 2, {0, 1, 5, 6});
    const auto track = movie.ParseTrack();
    EXPECT_EQ(track->Sizes().SampleOffset(1), 0x500000006u);
    EXPECT_EQ(track->Sizes().Size(2), 7u);
    EXPECT_EQ(track->Sizes().Size(3), 0u);
    EXPECT_EQ(track->LargestSampleSize(), 9u);
}

TEST(SyncSampleTable, FindsTheNeighbouringSyncSamples) {
    // Numbers 5 and 9 are the samples 4 and 8. A sync sample is its own SyncBefore but not its own
    // SyncAfter, sample 0 serves where none comes earlier, and without a table each sample is one.
    const struct {
        std::vector<uint32_t> numbers;
        SampleIndex sample, before;
        std::optional<SampleIndex> after;
    } cases[] = {{{}, 7, 7, 8},
                 {{5, 9}, 3, 0, 4},
                 {{5, 9}, 4, 4, 8},
                 {{5, 9}, 7, 4, 8},
                 {{5, 9}, 50, 8, std::nullopt}};
    for (const auto& c : cases) {
        const auto track = TestMovie().Put(MakeTableBox("stss", 1, c.numbers)).ParseTrack();
        EXPECT_EQ(track->SyncSamples().SyncBefore(c.sample), c.before) << "case " << &c - cases;
        EXPECT_EQ(track->SyncSamples().SyncAfter(c.sample), c.after) << "case " << &c - cases;
    }
}

TEST(SampleTimeTable, AnswersTheSameInAnyOrder) {
    const auto track = TestMovie()
                           .SetTimes(30000, 1)
                           .Put(MakeTableBox("stts", 2, {300, 1001, 0, 9, 2, 3000, 2'000'000'000, 90000}))
                           .ParseTrack();
    const SampleTimeTable& times = track->Times();
    // The samples jump far ahead and back, so an answer that depended on the lookup before it
    // would show. Sample 300 starts at 300 * 1001 / 30000 s, or 10.01 s; the run of no samples
    // adds nothing.
    const struct {
        SampleIndex sample;
        int64_t timeHns, durationHns;
    } cases[] = {{10, 3'336'666, 333'666},
                 {2'000'000'301, 102'100'000 + 3 * kSecond * 1'999'999'999, 3 * kSecond},
                 {300, 100'100'000, 1'000'000},
                 {299, 99'766'333, 333'666},
                 {302, 102'100'000, 3 * kSecond},
                 {0, 0, 333'666}};
    for (const auto& c : cases) {
        EXPECT_EQ(times.PresentationTime(c.sample), c.timeHns);
        EXPECT_EQ(times.Duration(c.sample), c.durationHns);
        // Times are rounded down, 3'336'666 for 3'336'666.7, and the search must still find sample
        // 10 and not 9.
        EXPECT_EQ(times.SampleAtTime(c.timeHns), c.sample);
        // A tick is about 333 units, so 400 before the end is still inside the sample despite the
        // rounding.
        EXPECT_EQ(times.SampleAtTime(c.timeHns + c.durationHns - 400), c.sample);
    }
    EXPECT_EQ(times.PresentationTime(2'000'000'302), 0);
    EXPECT_EQ(times.Duration(2'000'000'302), 0);
    EXPECT_EQ(times.SampleAtTime(-kSecond), 0);
}

TEST(SampleTimeTable, ADeltaOfZeroCountsAsOneTickInASearch) {
    // One second is ten ticks. Dividing by the stored delta would be a division by zero.
    EXPECT_EQ(TestMovie().Put(MakeTableBox("stts", 2, {100, 0})).ParseTrack()->Times().SampleAtTime(kSecond),
              10);
}

TEST(SampleTimeTable, ListsReorderedTimesWithTheirFlags) {
    // The offsets are 0, 2, -1 and -1, and the fifth sample has none. Added to the decoding times
    // 0 to 4 they give 0, 3, 1, 2 and 4. Sync number 9 lies beyond the five samples and has no
    // effect.
    const TestBox signedOffsets = {"ctts", Big32({1 << 24, 3, 1, 0, 1, 2, 2, 0xFFFFFFFF})};
    const auto track = TestMovie(5).Put(signedOffsets).Put(MakeTableBox("stss", 1, {2, 5, 9})).ParseTrack();
    std::vector<int64_t> times(track->TimedSampleCount());
    std::vector<uint32_t> flags(times.size());
    track->PresentationTimes(times, flags);
    EXPECT_EQ(times, (std::vector<int64_t>{0, 3'000'000, 1'000'000, 2'000'000, 4'000'000}));
    EXPECT_EQ(flags, (std::vector<uint32_t>{0x10, 0x11, 0x10, 0x10, 0x11}));
}

}  // namespace
}  // namespace Pelora::Testing
