/*
 * Takes a small valid movie as a tree of boxes, lets an edit change it, writes it out and checks
 * what the parser makes of the bytes. ParsedFile carries out these steps in its constructor, and
 * Put, WithSound and Declare build the edits. The first tests look at the result of parsing and at
 * the times, offsets and flags in the sample tables. The later ones use the parsed tracks to find
 * samples by time and to read their data, one by one or in runs.
 */
#include "PeloraVideoDesktop/movsource/MovParser.h"

#include "tests/movsource/MovSoundWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace Pelora::Testing {
namespace {

using namespace Quen::MediaSources;
using enum MovResult;
using Edit = std::function<void(TestBox&)>;

// One tick of the clip's time scale of 25 a second, in units of 100 nanoseconds. Each frame of the
// unedited clip lasts one tick.
constexpr int64_t kTick = 400'000;
const std::string kTable = "moov/trak/mdia/minf/stbl";
const MovClip kClip = MakeCountingClip(5);

// The clip, changed by the edit and parsed.
struct ParsedFile {
    explicit ParsedFile(const Edit& edit = [](TestBox&) {}) {
        TestBox file = MakeMovBoxes(kClip);
        edit(file);
        bytes = file.Write();
        EXPECT_EQ(parser.Open(source.emplace(bytes)), Ok);
        result = parser.Parse();
    }

    // Widens one field of each sample to 64 bits, so that times, offsets and flags can all be
    // compared with plain lists. The track must exist, because the pointer is used unchecked.
    template <class Field>
    std::vector<int64_t> Column(Field MovSampleEntry::* field, uint32_t trackId = 1) const {
        const MovSampleTable& samples = parser.FindTrack(trackId)->samples;
        std::vector<int64_t> values;
        for (uint32_t index = 0; index < samples.Count(); ++index) values.push_back(samples.At(index).*field);
        return values;
    }

    // The parser goes on reading from the source after the constructor. Declared in this order,
    // the parser is destroyed first and the bytes last.
    Bytes bytes;
    std::optional<MemoryByteSource> source;
    MovParser parser;
    MovResult result;
};

Edit Put(const std::string& path, const std::vector<TestBox>& boxes) {
    // Captures copies, because the edit runs only later, when the boxes passed in may be gone.
    return [=](TestBox& file) {
        for (const TestBox& box : boxes) file.At(path).Put(box);
    };
}

// The sound becomes track 2. The tables replace those of the sound alone and leave the video as it
// was.
Edit WithSound(const TestBox& description, const std::vector<TestBox>& tables = {}) {
    return [=](TestBox& file) {
        TestBox& table = AddSoundTrack(file, kClip, description);
        for (const TestBox& box : tables) table.Put(box);
    };
}

// Writes a top-level box with a size field of our choosing.
Edit Declare(size_t boxIndex, uint32_t size) {
    return [=](TestBox& file) {
        Bytes bytes = file.children[boxIndex].Write();
        std::ranges::copy(Big32({size}), bytes.begin());
        // A box without a type is written as it stands, so the false size survives. Under its old
        // type, Write would compute the right size again. In the unedited file, index 1 is mdat
        // and index 2 is moov.
        file.children[boxIndex] = {"", bytes};
    };
}

TEST(MovParser, AcceptsOddFilesAndRefusesDamagedOnes) {
    const auto raw = [](uint32_t size) { return TestBox{"", Join({Big32({size}), Characters("free")})}; };
    const auto edits = [](const TestBox& child) { return Put("moov/trak", {{"edts", {}, {child}}}); };
    // The same flaw can be harmless in one place and fatal in another: an overlong box merely ends
    // moov, but spoils a trak. The count 0x40000001 is chosen for its overflow: times 4 bytes it
    // wraps to 4 in 32 bits, which would fit the single entry present. The edit list declares two
    // entries of three words but holds one.
    const struct {
        const char* name;
        Edit edit;
        MovResult result;
    } cases[] = {
        {"no ftyp", [](TestBox& file) { file.At("ftyp").type = "free"; }, Ok},
        {"moov first", [](TestBox& file) { std::swap(file.children[1], file.children[2]); }, Ok},
        {"moov to the end of the file", Declare(2, 0), Ok},
        {"overlong box ends moov", Put("moov", {raw(999)}), Ok},
        {"edit list", edits(MakeTableBox("elst", 3, {5, 0, 0x10000})), Ok},
        {"H.264", [](TestBox& file) { file.At(kTable + "/stsd/Hap1").type = "avc1"; }, Failed},
        {"no mdat", [](TestBox& file) { file.At("mdat").type = "free"; }, Failed},
        {"two ftyp", [](TestBox& file) { file.children.push_back(file.At("ftyp")); }, Failed},
        {"two moov", [](TestBox& file) { file.children.push_back(file.At("moov")); }, Failed},
        {"mdat of size 0 hides moov", Declare(1, 0), Failed},
        {"mdat of size 4", Declare(1, 4), Failed},
        {"moov of size 7", Declare(2, 7), Failed},
        {"moov beyond the file", Declare(2, 0xF0000000), Failed},
        {"moov with a 64-bit size", Declare(2, 1), Overflow},
        {"size 0 in moov", Put("moov", {raw(0)}), Failed},
        {"size 4 in stbl", Put(kTable, {raw(4)}), Failed},
        {"overlong box in trak", Put("moov/trak", {raw(999)}), Failed},
        {"long mvhd", [](TestBox& file) { file.At("moov/mvhd").fields.push_back(0); }, Failed},
        {"short hdlr", [](TestBox& file) { file.At("moov/trak/mdia/hdlr").fields.resize(23); }, Failed},
        {"edits without a list", edits({"free", Bytes(8)}), Failed},
        {"edit count beyond the box", edits({"elst", Big32({0, 2, 5, 0, 0})}), Failed},
        {"ctts of version 1", Put(kTable, {{"ctts", Big32({1 << 24, 0})}}), Failed},
        {"count beyond the box", Put(kTable, {{"stco", Big32({0, 0x40000001, 24})}}), Failed},
        {"count beyond the file", Put(kTable, {{"stsz", Big32({0, 8, 0xFFFFFFFF})}}), Failed},
        {"no samples", Put(kTable, {{"stsz", Big32({0, 0, 0})}}), Failed},
        {"no times", Put(kTable, {MakeTableBox("stts", 2, {})}), Failed},
        {"no chunks", Put(kTable, {MakeTableBox("stco", 1, {})}), Failed},
        {"no time scale",
         [](TestBox& file) {
             // Both headers have to lose their time scale, since the parser falls back on the
             // movie header when the track has none.
             file.At("moov/mvhd").fields = Bytes(100);
             file.At("moov/trak/mdia/mdhd").fields = Bytes(24);
         },
         Failed},
    };
    for (const auto& test : cases) EXPECT_EQ(ParsedFile(test.edit).result, test.result) << test.name;
    // A parser that was never given a source has to say so instead of reading from nothing.
    EXPECT_EQ(MovParser().Parse(), NotInitialized);
}

TEST(MovParser, ReadsHeadersOfVersion1AndFallsBackOnTheMovieTiming) {
    const ParsedFile file([](TestBox& boxes) {
        // The 1 in the top byte selects version 1, whose times and durations take 64 bits. The
        // scale is 1000 ticks a second, and the words 1 and 0 form a duration of 2 to the power of
        // 32, which is lost if only the low half is read.
        boxes.At("moov/mvhd").fields = Join({Big32({1 << 24, 0, 0, 0, 0, 1000, 1, 0}), Bytes(80)});
        boxes.At("moov/trak/tkhd").fields =
            Join({Big32({1 << 24, 0, 0, 0, 0, 7}), Bytes(64), Big32({640 << 16, 360 << 16})});
        // An all-zero track header has no time scale, so the movie's scale applies. One tick is
        // then 1 ms, or 10,000 units, which is where sample 1 is expected.
        boxes.At("moov/trak/mdia/mdhd").fields = Join({Big32({1 << 24}), Bytes(32)});
    });
    const MovTrack* track = file.parser.FindTrack(7);
    ASSERT_TRUE(track);
    EXPECT_EQ(std::pair(track->width, track->height), std::pair(640u, 360u));
    EXPECT_EQ(file.parser.GetDuration(7), (int64_t{1} << 32) * 10'000);
    EXPECT_EQ(track->samples.At(1).timeHns, 10'000);
    EXPECT_FALSE(file.parser.GetDuration(1));
    EXPECT_FALSE(file.parser.GetAudioTrackId());
}

TEST(MovParser, BuildsSampleTimes) {
    // Offsets of 1 for two samples, 0xFFFFFFFF for one and 0 for one. The fifth sample is not
    // covered and gets no offset.
    const TestBox offsets = MakeTableBox("ctts", 2, {2, 1, 1, 0xFFFFFFFF, 1, 0});
    // With this box present, offsets count as signed: sample 2 moves from tick 2 back to 1 instead
    // of far ahead. Its last word, 10, also replaces the duration of 5.
    const TestBox shift = {"cslg", Big32({0, 0, 0, 0, 0, 10})};
    // A table that is too short goes on with its last step, so one entry of 2 ticks gives 0, 2, 4,
    // 6, 8. In the second case two steps of 1 and one of 5 lead to 7, then a step of 2 to 9, and
    // the surplus count is ignored. The duration stays at 5 in both, as it is not added up from
    // the steps.
    const struct {
        std::vector<TestBox> tables;
        std::vector<int64_t> ticks;
        int64_t durationTicks;
    } cases[] = {
        {{MakeTableBox("stts", 2, {1, 2})}, {0, 2, 4, 6, 8}, 5},
        {{MakeTableBox("stts", 2, {2, 1, 1, 5, 9, 2})}, {0, 1, 2, 7, 9}, 5},
        {{offsets}, {1, 2, 2 + int64_t{0xFFFFFFFF}, 3, 4}, 5},
        {{offsets, shift}, {1, 2, 1, 3, 4}, 10},
    };
    for (auto test : cases) {
        const ParsedFile file(Put(kTable, test.tables));
        for (int64_t& time : test.ticks) time *= kTick;
        EXPECT_EQ(file.Column(&MovSampleEntry::timeHns), test.ticks);
        EXPECT_EQ(file.parser.GetDuration(1), test.durationTicks * kTick);
    }
}

TEST(MovParser, BuildsSampleOffsetsAndSyncFlags) {
    const TestBox chunks = MakeTableBox("stco", 1, {100, 200, 300});
    const TestBox constantSize = {"stsz", Big32({0, 3, 5})};
    // Samples beyond the last chunk stay at its offset, hence 300 three times. When two entries
    // name the same first chunk, the later one counts: 2 samples of 8 bytes give 100 and 108. With
    // size 3, chunk 2 holds 200, 203 and 206. Chunks of a 32-bit and a 64-bit table are joined, so
    // the fifth sample lies in the second table's chunk.
    const struct {
        std::vector<TestBox> tables;
        std::vector<int64_t> offsets;
    } cases[] = {
        {{chunks}, {100, 200, 300, 300, 300}},
        {{chunks, MakeTableBox("stsc", 3, {1, 9, 1, 1, 2, 1, 3, 1, 1})}, {100, 108, 200, 208, 300}},
        {{chunks, constantSize, MakeTableBox("stsc", 3, {1, 1, 1, 2, 3, 1})}, {100, 200, 203, 206, 300}},
        {{MakeTableBox("stco", 1, {1}), {"co64", Big32({0, 1, 2, 0})}, MakeTableBox("stsc", 3, {1, 4, 1})},
         {1, 9, 17, 25, int64_t{2} << 32}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ParsedFile(Put(kTable, test.tables)).Column(&MovSampleEntry::fileOffset), test.offsets);
        // The same tables on a sound track have to give the same offsets.
        const ParsedFile sound(WithSound(MakeSoundDescription("sowt"), test.tables));
        EXPECT_EQ(sound.Column(&MovSampleEntry::fileOffset, 2), test.offsets);
    }
    // Without a list of sync samples, each sample counts as one.
    EXPECT_EQ(ParsedFile().Column(&MovSampleEntry::isSync), std::vector<int64_t>(5, 1));
    // The list counts from 1, so 2 and 5 mark the second and the fifth sample. The entries 0 and 6
    // lie outside the five samples and are ignored.
    EXPECT_EQ(
        ParsedFile(Put(kTable, {MakeTableBox("stss", 1, {0, 2, 5, 6})})).Column(&MovSampleEntry::isSync),
        (std::vector<int64_t>{0, 1, 0, 0, 1}));
}

TEST(MovParser, ServesOnlyTheSoundThatItUnderstands) {
    const auto trackOf = [](const TestBox& description) {
        const ParsedFile file(WithSound(description));
        EXPECT_EQ(file.result, Ok) << description.type;
        // Returns a copy, since the parser that holds the track ends with this function.
        return *file.parser.FindTrack(file.parser.GetAudioTrackId().value());
    };
    for (const TestBox& damaged : {TestBox{"sowt", Bytes(20)}, MakeVersion2SoundDescription(48000, 64, 16, 0),
                                   MakeVersion2SoundDescription(1e300, 2, 16, 0),
                                   MakeSoundDescription("mp4a", 1, 0, {{"esds", Bytes(8)}})}) {
        const ParsedFile file(WithSound(damaged));
        // Damaged sound must not cost the user the picture: parsing succeeds and only the sound
        // track is missing.
        EXPECT_EQ(file.result, Ok);
        EXPECT_FALSE(file.parser.GetAudioTrackId()) << "a track that cannot be served is left out";
    }
    EXPECT_EQ(trackOf(MakeSoundDescription("twos")).codec, 0u);
    // With 31 bytes of zeros the track is kept and merely has no codec, unlike the one with 8
    // bytes above, which is left out.
    EXPECT_EQ(trackOf(MakeSoundDescription("mp4a", 1, 0, {{"esds", Bytes(31)}})).codec, 0u);
    EXPECT_EQ(trackOf(MakeSoundDescription("sowt", 3)).sound.format, MovAudioFormat::Unknown);
    // The child without a type puts eight bare zero bytes after the description. They read as a
    // box of size 0, which must end the list of children without spoiling the track.
    const TestBox zeroPadded = MakeSoundDescription("in24", 1, 3, {{"", Bytes(8)}});
    // Two channels of 3 bytes make 6 bytes a frame, so 264,600 bytes a second.
    EXPECT_EQ(trackOf(zeroPadded).sound.averageBytesPerSecond, 44100u * 6);
    EXPECT_TRUE(trackOf(zeroPadded).sound.isBigEndian);
}

// Stands for a long file of which only the boxes matter.
struct PaddedSource final : ByteSource {
    explicit PaddedSource(const Bytes& bytes) : start(bytes) {}
    // The size of 1 TB leaves room for the sample count below: about 1.6 billion frames of 4 bytes
    // need over 6 GB, which the real bytes could never hold.
    uint64_t Size() const override { return uint64_t{1} << 40; }
    bool ReadAt(uint64_t offset, std::span<uint8_t> destination) override {
        std::ranges::fill(destination, 0);
        // A read behind the real bytes succeeds with zeros. One that begins within them is left to
        // the memory source, with its own answer.
        return offset >= start.Size() || start.ReadAt(offset, destination);
    }
    MemoryByteSource start;
};

TEST(MovParser, HoldsHoursOfPcmWithExactTimesButNoOtherUnlistedSamples) {
    // Ten hours at 44,100 a second are 1,587,600,000 samples, which still fits 32 bits but is far
    // too many to list one by one.
    constexpr uint32_t kFrames = 44100 * 3600 * 10;
    const TestBox sizes = {"stsz", Big32({0, 1, kFrames})};  // size 1: as older writers declare PCM
    TestBox file = MakeMovBoxes(kClip);
    TestBox& table = AddSoundTrack(file, {.frameRate = 44100, .frames = kClip.frames});
    table.Put(sizes);
    // A fifth of the samples goes into each chunk, to match the clip's five chunks.
    table.Put(MakeTableBox("stsc", 3, {1, kFrames / 5, 1}));
    Bytes bytes = file.Write();
    PaddedSource source(bytes);
    MovParser parser;
    ASSERT_EQ(parser.Open(source), Ok);
    ASSERT_EQ(parser.Parse(), Ok);
    int64_t timeHns = 0;
    uint32_t index = 0;
    // One unit past nine hours must give the sample at exactly nine hours, number 1,428,840,000,
    // without rounding errors that build up over that many samples.
    EXPECT_EQ(parser.FindSampleAtTime(2, 9 * 36'000'000'000 + 1, timeHns, index), Ok);
    EXPECT_EQ(timeHns, 9 * 36'000'000'000);
    EXPECT_EQ(index, kFrames / 10 * 9);
    // The frame size follows from the sound format, not from the 1 that the table declares.
    EXPECT_EQ(parser.GetSampleSize(2, index), 4u);

    // The same count on the video track is refused, because only PCM can do without a list of
    // samples.
    file.At(kTable).Put(sizes);
    bytes = file.Write();
    // The parser still refers to this source, so assigning to it is enough for Parse to read the
    // new file without another Open.
    source = PaddedSource(bytes);
    EXPECT_EQ(parser.Parse(), OutOfMemory);
}

TEST(MovParser, FindsTheSampleBeforeATime) {
    // The sample found starts strictly before the time: 1,200,000 is the start of sample 3 and
    // gives 2, one unit more gives 3. Times up to 0 give sample 0. Past the start of the last
    // sample the call fails, yet sets the index to 4 and leaves the time alone.
    const struct {
        int64_t timeHns;
        MovResult result;
        uint32_t index;
    } cases[] = {{-1, Ok, 0},        {0, Ok, 0},
                 {3 * kTick, Ok, 2}, {3 * kTick + 1, Ok, 3},
                 {4 * kTick, Ok, 3}, {4 * kTick + 1, Failed, 4}};
    const ParsedFile ordered;
    // Offsets of zero change no time but make the parser handle a track that has an offset table,
    // so the answers must be the same.
    const ParsedFile withOffsets(Put(kTable, {MakeTableBox("ctts", 2, {5, 0})}));
    for (const ParsedFile* file : {&ordered, &withOffsets}) {
        for (const auto& test : cases) {
            int64_t timeHns = -1;
            uint32_t index = 99;
            EXPECT_EQ(file->parser.FindSampleAtTime(1, test.timeHns, timeHns, index), test.result);
            EXPECT_EQ(index, test.index) << test.timeHns;
            EXPECT_EQ(timeHns, test.result == Ok ? index * kTick : -1);
        }
    }
}

TEST(MovParser, ReadsOneSampleOrLeavesTheIndex) {
    // Sample 2 is empty and sample 4 claims 5000 bytes, more than the file has left. Both fail. A
    // buffer one byte too small and an index past the last sample only report that nothing was
    // read.
    ParsedFile file(Put(kTable, {{"stsz", Big32({0, 0, 5, 8, 8, 0, 8, 5000})}}));
    const struct {
        uint32_t index;
        size_t bufferSize;
        MovResult result;
    } cases[] = {{1, 8, Ok}, {1, 7, NothingRead}, {2, 0, Failed}, {4, 5000, Failed}, {5, 8, NothingRead}};
    for (const auto& test : cases) {
        uint32_t index = test.index;
        Bytes bytes(test.bufferSize);
        MovSampleTimes times;
        EXPECT_EQ(file.parser.ReadSample(1, index, bytes, times), test.result) << test.index;
        // The index moves on only after a success, so a caller can retry with a larger buffer.
        EXPECT_EQ(index, test.index + (test.result == Ok));
        EXPECT_EQ(bytes == kClip.frames[1], test.result == Ok);
    }
}

TEST(MovParser, ReadsRunsOfSamplesThatFollowOneAnother) {
    // Frame n lies at 24 + 8n. A limit of 20 bytes takes two frames, as a third would make 24, but
    // a single frame is read even above a limit of 7. In the last case the first frame ends at 32
    // and the next begins at 40, so the run breaks there, and again where the offsets step back to
    // 24.
    const struct {
        const char* name;
        std::vector<uint32_t> offsets;
        uint32_t maximumBytes;
        std::vector<std::vector<int>> runs;  // the frames whose bytes each read gives
    } cases[] = {
        {"limit", {24, 32, 40, 48, 56}, 20, {{0, 1}, {2, 3}, {4}}},
        {"above the limit", {24, 32, 40, 48, 56}, 7, {{0}, {1}, {2}, {3}, {4}}},
        {"gap, then a step back", {24, 40, 48, 24, 32}, 100, {{0}, {2, 3}, {0, 1}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ParsedFile file(WithSound(MakeSoundDescription("sowt"), {MakeTableBox("stco", 1, test.offsets)}));
        AlignedReadBuffer buffer;
        MovSampleTimes times;
        uint32_t index = 0;
        for (const std::vector<int>& run : test.runs) {
            // Taken before the read, which moves the index past the run. After the run of frames 0
            // and 1 under the limit of 20, the next starts at index 2, or 800,000.
            const int64_t startHns = index * kTick;
            Bytes expected;
            for (const int frame : run) expected = Join({expected, kClip.frames[frame]});
            ASSERT_EQ(file.parser.ReadContiguousSamples(2, buffer, index, test.maximumBytes, times), Ok);
            EXPECT_TRUE(std::ranges::equal(buffer.Data(), expected));
            EXPECT_EQ(std::pair(times.timeHns, times.durationHns),
                      std::pair(startHns, std::ssize(run) * kTick));
        }
        // The runs together cover the five samples, so a further read has to find nothing.
        EXPECT_EQ(file.parser.ReadContiguousSamples(2, buffer, index, test.maximumBytes, times), NothingRead);
    }
}

}  // namespace
}  // namespace Pelora::Testing
