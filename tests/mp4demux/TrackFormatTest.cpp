/*
 * Checks how a sample entry becomes a kind of track with decoder data, and how a FormatHandler
 * turns stored samples into what is delivered. An entry goes into a movie that is parsed whole,
 * CreateHandler asks the track's format for a handler, and Prepare runs one sample through it.
 * Handlers of video keep state: after StartStream the next sample carries the decoder's headers,
 * so the order of calls matters.
 */
#include "tests/mp4demux/TestMovie.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;
using enum TrackFormatKind;

const Bytes kAacData = {0x11, 0x90};

std::unique_ptr<FormatHandler> CreateHandler(const TestBox& entry, size_t offer = 0) {
    // The movie and this reference to the track are gone when the statement ends, so the handler
    // has to keep hold of whatever it needs.
    return TestMovie().PutEntry(entry).ParseTrack()->Format().CreateHandler(offer);
}

TestBox MakeAvcEntry(const Bytes& record) {
    return MakePictureEntry("avc1", {{"pasp", Bytes(8)}, {"avcC", record}});
}

// The buffer is exactly that large, so that the sanitizer sees any overrun.
Bytes Prepare(FormatHandler& handler, const Bytes& stored, size_t bufferSize = 64) {
    // The sample starts at offset 3, so a handler that read from the start of the file would
    // deliver 0xEE.
    const Bytes content = Join({Bytes(3, 0xEE), stored});
    MemoryByteSource file(content);
    Bytes buffer(bufferSize);
    // The result is the number of bytes written. Zero means that nothing is delivered and leaves
    // an empty buffer to compare.
    buffer.resize(handler.PrepareOutput(buffer, file, 3, stored.size()));
    return buffer;
}

TEST(TrackFormat, FindsTheDecoderDataWhereverWritersPutIt) {
    // The first esds is a single byte, too short to be of use, so the search has to go on to the
    // next.
    const TestBox wave = {"wave", {}, {{"frma", Characters("mp4a")}, {"esds", {9}}, MakeEsds(kAacData)}};
    // After the two bytes of the id, the flags 0xE0 announce all three optional fields: another
    // id, a text with its length in front, and a third id. They have to be stepped over to reach
    // the decoder's descriptor.
    const Bytes everyOption = {0, 1, 0xE0, 0, 2, 3, 'u', 'r', 'l', 0, 3};
    // Sound entries of version 1 and 2 have 16 and 36 more bytes before their children. One case
    // claims version 1 without those bytes, and its children must be found all the same.
    const struct {
        TestBox entry;
        TrackFormatKind kind;
        Bytes data;
    } cases[] = {{MakeSoundEntry("mp4a", {{"chan"}, MakeEsds(kAacData)}), AacAudio, kAacData},
                 {MakeSoundEntry("mp4a", {MakeEsds(kAacData, 0x40, everyOption)}), AacAudio, kAacData},
                 {MakeSoundEntry("mp4a", {wave}, 16, 1, 16), AacAudio, kAacData},
                 {MakeSoundEntry("mp4a", {wave}, 16, 1, 0), AacAudio, kAacData},
                 {MakeSoundEntry("mp4a", {MakeEsds(kAacData)}, 16, 2, 36), AacAudio, kAacData},
                 {MakeSoundEntry("mp4a"), AacAudio, {}},
                 {MakeSoundEntry("mp4a", {MakeEsds({}, 0x6B)}), Mp3Audio, {}},
                 {MakePictureEntry("s263", {MakeEsds({1, 2, 3})}), H263Video, {1, 2, 3}},
                 {MakePictureEntry("jvt1", {MakeEsds({1, 2, 3})}), H264Video, {1, 2, 3}},
                 {MakeAvcEntry(MakeAvcRecord()), H264Video, MakeAvcRecord()}};
    for (const auto& c : cases) {
        const auto track = TestMovie().PutEntry(c.entry).ParseTrack();
        EXPECT_EQ(track->Format().Kind(), c.kind) << "case " << &c - cases;
        EXPECT_TRUE(std::ranges::equal(track->Format().DecoderData(), c.data)) << "case " << &c - cases;
    }
}

TEST(TrackFormat, RefusesEntriesThatAreUnknownOrIncomplete) {
    TestBox cutEsds = MakeEsds(kAacData);
    // The byte belongs to the last descriptor, so the decoder data is still whole, but the outer
    // descriptor announces more than the box holds.
    cutEsds.fields.pop_back();
    // An mp4a entry without an esds is accepted elsewhere, but one whose esds has no decoder data
    // is refused here. The last two entries are shorter than the 78 bytes of a picture entry and
    // the 28 of a sound entry.
    const TestBox entries[] = {MakePictureEntry("hvc1"),
                               MakePictureEntry("mp4v"),
                               MakePictureEntry("mp4v", {MakeEsds({}, 0x6B)}),
                               MakePictureEntry("s263", {{"d263"}, MakeEsds({1})}),
                               MakePictureEntry("avc1", {MakeEsds({1})}),
                               MakeSoundEntry("mp4a", {MakeEsds({})}),
                               MakeSoundEntry("mp4a", {cutEsds}),
                               {"Hap1", Bytes(26)},
                               {"twos", Bytes(20)}};
    for (const TestBox& entry : entries)
        EXPECT_EQ(TestMovie().PutEntry(entry).Parse().SkippedTrackCount(), 1) << "case " << &entry - entries;
}

TEST(FormatHandler, HandsOnSoundAsAWaveFormatMeansIt) {
    const TestBox littleEndian = {"wave", {}, {{"enda", Big16({1})}}};
    // Seven bytes are no whole number of 16, 24 or 32-bit values, so where bytes are swapped the
    // rest is dropped: 6, 6 and 4 remain. Signed bytes become unsigned by adding 0x80, which turns
    // 0x87 into 7.
    const Bytes stored = {1, 2, 3, 4, 5, 6, 0x87};
    const struct {
        TestBox entry;
        Bytes delivered;
    } cases[] = {{MakeSoundEntry("sowt"), stored},
                 {MakeSoundEntry("twos"), {2, 1, 4, 3, 6, 5}},
                 {MakeSoundEntry("twos", {}, 24), {3, 2, 1, 6, 5, 4}},
                 {MakeSoundEntry("in24"), {3, 2, 1, 6, 5, 4}},
                 {MakeSoundEntry("in32"), {4, 3, 2, 1}},
                 {MakeSoundEntry("in24", {littleEndian}, 16, 1, 16), stored},
                 {MakeSoundEntry("raw ", {}, 8), stored},
                 {MakeSoundEntry("twos", {}, 8), {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 7}}};
    for (const auto& c : cases) {
        const auto handler = CreateHandler(c.entry);
        EXPECT_EQ(Prepare(*handler, stored), c.delivered) << "case " << &c - cases;
        // Room is needed for all seven stored bytes, even where only six or four would be
        // delivered.
        EXPECT_EQ(Prepare(*handler, stored, 6), Bytes()) << "case " << &c - cases;
    }
}

TEST(FormatHandler, PutsTheVideoObjectLayerInFrontOfEachSegment) {
    const TestBox entry = MakePictureEntry("mp4v", {MakeEsds({0, 0, 1, 0xB0, 5, 0, 0, 1, 0x20, 9})});
    const auto handler = CreateHandler(entry, 1);
    // Only the five bytes from 0 0 1 0x20 on are put in front, not the whole decoder data, so two
    // stored bytes need seven.
    EXPECT_EQ(handler->MaxOutputSize(2), 7u);
    handler->StartStream();
    EXPECT_EQ(Prepare(*handler, {7, 8}, 7), (Bytes{0, 0, 1, 0x20, 9, 7, 8}));
    EXPECT_EQ(Prepare(*handler, {7, 8}), (Bytes{7, 8}));
    handler->StartStream();
    // The sample does not fit together with the headers and is refused, which uses the headers up:
    // the next one comes without them.
    EXPECT_EQ(Prepare(*handler, {7, 8}, 6), Bytes());
    EXPECT_EQ(Prepare(*handler, {7, 8}), (Bytes{7, 8}));
}

TEST(FormatHandler, TurnsUnitLengthsIntoStartCodes) {
    const Bytes twoUnits = {0, 0, 0, 1, 5, 6, 0, 0, 0, 1, 7};
    // Start codes take four bytes, so two-byte lengths make the output grow and 10 bytes are too
    // few for 11. A unit longer than the rest spoils the whole sample. The length 0xFFFFFFFE plus
    // its own four bytes would wrap round to 2 in 32 bits and seem to fit.
    const struct {
        Bytes record, stored;
        size_t bufferSize;
        Bytes delivered;
    } cases[] = {{MakeAvcRecord(4), {0, 0, 0, 2, 5, 6, 0, 0, 0, 1, 7}, 11, twoUnits},
                 {MakeAvcRecord(2), {0, 2, 5, 6, 0, 1, 7, 9, 9}, 11, twoUnits},
                 {MakeAvcRecord(1), {2, 5, 6, 1, 7}, 10, {}},
                 {MakeAvcRecord(1), {2, 5, 6, 2, 7}, 64, {}},
                 {MakeAvcRecord(4), {0xFF, 0xFF, 0xFF, 0xFE, 5}, 64, {}},
                 {{1, 100, 0, 31}, {0, 0, 0, 1, 7}, 64, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(Prepare(*CreateHandler(MakeAvcEntry(c.record), 1), c.stored, c.bufferSize), c.delivered)
            << "case " << &c - cases;

    const auto handler = CreateHandler(MakeAvcEntry(MakeAvcRecord(2)), 1);
    EXPECT_EQ(handler->MaxOutputSize(1000), 1000 + 24 + MakeAvcRecord().size());
    handler->StartStream();
    // Both parameter sets precede the unit, each behind a start code of its own: 7 + 6 + 5 bytes.
    // The sample after it has only its 5.
    EXPECT_EQ(Prepare(*handler, {0, 1, 7}),
              (Bytes{0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 7}));
    EXPECT_EQ(Prepare(*handler, {0, 1, 7}), (Bytes{0, 0, 0, 1, 7}));
}

}  // namespace
}  // namespace Pelora::Testing
