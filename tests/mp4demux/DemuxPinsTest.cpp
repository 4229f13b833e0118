/*
 * Checks which pins and media types the demultiplexer shows for a given file, without running the
 * graph. The pin tests connect and disconnect the input and look at the pin list, including when
 * memory runs out halfway. The type tests put one sample entry into a small test movie, list the
 * offers of its output pin and compare the format block field by field or byte by byte. Types are
 * listed as copies, so they outlive the graph they came from.
 */
#include "PeloraVideoDesktop/mp4demux/DemuxInterfaces.h"
#include "platform/MediaSubtype.h"
#include "tests/mp4demux/DemuxGraph.h"
#include "tests/mp4demux/TestMovie.h"
#include "tests/support/AllocationWatch.h"
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Pelora::Testing {
namespace {

using namespace Quen::Mp4;

std::vector<MediaType> ListOffers(const TestBox& entry) {
    // The temporary graph lasts until the end of the statement. If the movie were refused there
    // would be no pin 1, and Pin would throw.
    return ListTypes(DemuxGraph(TestMovie().PutEntry(entry).file.Write()).Pin(1).Get());
}

// The array of five takes a literal of four characters and its terminating zero, so a code of
// another length does not compile.
GUID Subtype(const char (&text)[5]) {
    return MakeMediaSubtype(FourCc(text));
}

Bytes BytesAfter(const MediaType& type, size_t headerSize) {
    // Codec data follows the fixed header directly, so whatever lies beyond headerSize is the
    // trailer.
    const std::span trailer = GetFormatBlock(type).subspan(headerSize);
    return {trailer.begin(), trailer.end()};
}

std::vector<std::wstring> ListPinNames(const DemuxGraph& graph) {
    std::vector<std::wstring> names;
    for (const ComPtr<IPin>& pin : ListPins(graph.demultiplexor.Get())) {
        PIN_INFO info = {};
        ThrowIfFailed(pin->QueryPinInfo(&info));
        // QueryPinInfo hands out a reference to the filter, which the caller has to release.
        info.pFilter->Release();
        names.push_back(info.achName);
    }
    return names;
}

TEST(DemuxPins, OutputPinsComeAndGoWithTheInputConnection) {
    DemuxGraph graph(GenerateNumberedClip({.audioOptions = "-c:a aac"}));
    const std::vector<std::wstring> names = {L"Input", L"H264 Video 1", L"AAC Audio 2"};
    EXPECT_EQ(ListPinNames(graph), names);
    RecordingPin& audioSink = graph.AddSink(2);
    EXPECT_EQ(audioSink.Buffers().cBuffers, 30);
    EXPECT_EQ(audioSink.Buffers().cbBuffer, 8192);
    // Pin 1 takes over seeking here. If that claim outlived the pin, pin 2 could not make its own
    // after the reconnection below.
    graph.Seeking(1)->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);

    // Disconnect on the graph breaks one side of a connection, so it is called for both pins.
    graph.graph->Disconnect(graph.sourcePin.Get());
    graph.graph->Disconnect(graph.Pin(0).Get());
    EXPECT_EQ(ListPinNames(graph).size(), 1u);
    EXPECT_FALSE(audioSink.IsConnected());

    ASSERT_EQ(graph.graph->ConnectDirect(graph.sourcePin.Get(), graph.Pin(0).Get(), nullptr), S_OK);
    EXPECT_EQ(ListPinNames(graph), names);
    EXPECT_EQ(graph.Seeking(2)->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
}

TEST(DemuxPins, TheInputRefusesWhatItCannotSplit) {
    TestMovie movie;
    // With this field zeroed the movie's one track is skipped, which leaves the input nothing to
    // split.
    movie.Track().At("tkhd").fields[3] = 0;
    DemuxGraph graph(movie.file.Write());
    const MediaType stream(MEDIATYPE_Stream);
    EXPECT_EQ(graph.Pin(0)->ReceiveConnection(graph.sourcePin.Get(), &stream), VFW_E_TYPE_NOT_ACCEPTED);
    int32_t skippedCount = 0;
    EXPECT_EQ(QueryAs<IDemuxFilter>(graph.demultiplexor)->GetSkippedTrackCount(&skippedCount), S_OK);
    EXPECT_EQ(skippedCount, 1);

    const DemuxGraph other(TestMovie().file.Write());
    // An output pin of another demultiplexer lacks the interface through which the input reads its
    // file.
    EXPECT_EQ(graph.Pin(0)->ReceiveConnection(other.Pin(1).Get(), &stream), E_NOINTERFACE);
}

// Lets the first allocation fail, then the second, and so on, until a connection gets through
// before the failure is due. If connecting takes n allocations, rounds 1 to n fail and round n + 1
// succeeds with three pins.
TEST(DemuxPins, RunningOutOfMemoryFailsTheConnectionAndLeavesNoPin) {
    DemuxGraph graph(GenerateNumberedClip({.audioOptions = "-c:a aac"}));
    // The pin is fetched beforehand, so that nothing but ReceiveConnection runs while the failure
    // is armed.
    const ComPtr<IPin> input = graph.Pin(0);
    const MediaType stream(MEDIATYPE_Stream);
    AllocationWatch::Attach(GetModuleHandleW(nullptr));
    for (int64_t number = 1;; ++number) {
        // The constructor has already connected the input, and a connected pin would refuse
        // another connection.
        input->Disconnect();
        AllocationWatch::FailAllocation(number);
        const HRESULT result = input->ReceiveConnection(graph.sourcePin.Get(), &stream);
        // A failure that is no longer pending has struck. This has to be read before the next line
        // disarms the watch.
        const bool hasFailed = !AllocationWatch::IsFailurePending();
        AllocationWatch::FailAllocation(0);
        ASSERT_EQ(result, hasFailed ? E_OUTOFMEMORY : S_OK) << number;
        ASSERT_EQ(ListPinNames(graph).size(), hasFailed ? 1u : 3u) << number;
        if (hasFailed) continue;
        // Proves that the watch really saw the allocations; if it saw none, the first round would
        // succeed and show nothing.
        EXPECT_GT(number, 20);
        break;
    }
}

TEST(DemuxPins, AnOutputPinListsItsSampleTimes) {
    DemuxGraph graph(TestMovie(3).Put(MakeTableBox("stss", 1, {1, 3})).file.Write());
    const auto pin = QueryAs<IDemuxOutputPin>(graph.Pin(1));
    uint32_t count = 0;
    int64_t* times = nullptr;
    uint32_t* flags = nullptr;
    // The calls cover a missing array for the times, a request for an output that is not provided,
    // and missing flags.
    EXPECT_EQ(pin->GetPresentationTimes(&count, nullptr, nullptr, &flags, nullptr), E_POINTER);
    EXPECT_EQ(pin->GetPresentationTimes(&count, &times, &count, &flags, nullptr), E_NOTIMPL);
    EXPECT_EQ(pin->GetPresentationTimes(&count, &times, nullptr, nullptr, nullptr), E_INVALIDARG);
    ASSERT_EQ(pin->GetPresentationTimes(&count, &times, nullptr, &flags, nullptr), S_OK);
    EXPECT_EQ(std::vector(times, times + count), (std::vector<int64_t>{0, 1'000'000, 2'000'000}));
    // Samples 1 and 3 are the sync samples, so the lowest bit marks a sync sample, while 0x10 is
    // set on all three.
    EXPECT_EQ(std::vector(flags, flags + count), (std::vector<uint32_t>{0x11, 0x10, 0x11}));
    // Both arrays belong to the caller and come from the COM task allocator.
    CoTaskMemFree(times);
    CoTaskMemFree(flags);
}

TEST(DemuxPins, AnOutputPinAcceptsExactlyItsOffers) {
    DemuxGraph graph(TestMovie().file.Write());
    MediaType type = ListTypes(graph.Pin(1).Get()).at(0);
    // A different sample size does not matter for acceptance, but a single changed byte in the
    // format block does.
    type.lSampleSize = 5;
    EXPECT_EQ(graph.Pin(1)->QueryAccept(&type), S_OK);
    ++type.pbFormat[type.cbFormat - 1];
    EXPECT_EQ(graph.Pin(1)->QueryAccept(&type), S_FALSE);
}

TEST(DemuxTypes, VideoIsOfferedByItsFourCc) {
    // Rows are 322 pixels wide and padded to multiples of 4 bytes: at 24 bits, 322 * 3 = 966
    // becomes 968, while 32 and 16 bits give 1288 and 644 without padding. A depth of 0 leaves the
    // image size at 0.
    const TestBox mpeg4 = MakePictureEntry("mp4v", {MakeEsds({7, 8, 9})});
    const struct {
        TestBox entry;
        size_t offer, offerCount;
        GUID subtype;
        uint32_t compression, bitCount, imageSize, sampleSize;
        Bytes trailer;
    } cases[] = {
        {mpeg4, 0, 3, Subtype("MP4V"), FourCc("MP4V"), 24, 968 * 240, 1, {7, 8, 9}},
        {mpeg4, 2, 3, Subtype("XVID"), FourCc("XVID"), 24, 968 * 240, 1, {7, 8, 9}},
        {MakePictureEntry("HapY"), 0, 1, Subtype("hapy"), FourCc("hapy"), 24, 968 * 240, 968 * 240},
        {MakePictureEntry("UYVY", {}, 0), 0, 1, Subtype("UYVY"), FourCc("UYVY"), 0, 0, 1},
        {MakePictureEntry("\x7E\xEB\x36\xE4", {}, 32), 0, 1, MEDIASUBTYPE_RGB32, 0, 32, 1288 * 240,
         1288 * 240},
        {MakePictureEntry(std::string(4, '\0'), {}, 16), 0, 1, GUID_NULL, 0, 16, 644 * 240, 644 * 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const std::vector<MediaType> offers = ListOffers(c.entry);
        ASSERT_EQ(offers.size(), c.offerCount);
        const MediaType& type = offers[c.offer];
        const auto* info = GetFormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo);
        ASSERT_TRUE(info && type.majortype == MEDIATYPE_Video && type.subtype == c.subtype);
        // The fields not listed are zero, and the comparison of the whole structure covers them
        // too.
        const BITMAPINFOHEADER bitmap = {
            40, 322, 240, 1, static_cast<WORD>(c.bitCount), c.compression, c.imageSize};
        EXPECT_EQ(std::memcmp(&info->bmiHeader, &bitmap, sizeof(bitmap)), 0);
        EXPECT_EQ(info->AvgTimePerFrame, TestMovie::kFrameHns);
        EXPECT_EQ(type.lSampleSize, c.sampleSize);
        EXPECT_EQ(type.bFixedSizeSamples != 0, c.imageSize != 0);
        EXPECT_EQ(BytesAfter(type, sizeof(*info)), c.trailer);
    }
}

TEST(DemuxTypes, H264IsOfferedAsStoredAndWithStartCodes) {
    const std::vector<MediaType> offers = ListOffers(MakePictureEntry("avc1", {{"avcC", MakeAvcRecord(2)}}));
    ASSERT_EQ(offers.size(), 2u);
    const auto* stored = GetFormatAs<MPEG2VIDEOINFO>(offers[0], FORMAT_MPEG2Video);
    ASSERT_TRUE(stored && offers[0].subtype == Subtype("AVC1"));
    // The parameter sets start at byte 132, where the structure's last member begins, each behind
    // a two-byte length: 3 bytes from 0x67, then 2 bytes from 0x68. With the lengths that makes 9
    // bytes, the expected cbSequenceHeader; dwFlags gives the size of a length, 2.
    EXPECT_EQ(BytesAfter(offers[0], 132), (Bytes{0, 3, 0x67, 1, 2, 0, 2, 0x68, 3}));
    EXPECT_EQ(std::tuple(stored->cbSequenceHeader, stored->dwProfile, stored->dwLevel, stored->dwFlags),
              std::tuple(9u, 100u, 31u, 2u));
    EXPECT_EQ(stored->hdr.bmiHeader.biWidth, 322);

    const auto* startCodes = GetFormatAs<VIDEOINFOHEADER2>(offers[1], FORMAT_VideoInfo2);
    ASSERT_TRUE(startCodes && offers[1].subtype == Subtype("H264"));
    EXPECT_EQ(std::tuple(startCodes->rcTarget.right, startCodes->dwPictAspectRatioY,
                         startCodes->bmiHeader.biHeight),
              std::tuple(322, 240u, 240));
}

TEST(DemuxTypes, SoundIsOfferedWithItsWaveFormat) {
    const GUID mpegAudio = {0xE06D802B, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
    // The AAC configuration 0x12 0x08 holds object type 2, rate index 4 for 44100 and one channel,
    // and these win over the sound entry. One byte is too short for that, so the entry's 48000 and
    // two channels stay. For 24-bit PCM a frame has 3 * 2 = 6 bytes, hence 288000 bytes a second.
    const struct {
        TestBox entry;
        GUID subtype;
        WAVEFORMATEX wave;
        Bytes trailer;
    } cases[] = {
        {MakeSoundEntry("mp4a", {MakeEsds({0x12, 0x08})}),
         MakeMediaSubtype(0xFF),
         {0xFF, 1, 44100, 0, 1, 16, 2},
         {0x12, 0x08}},
        {MakeSoundEntry("mp4a", {MakeEsds({0x12})}),
         MakeMediaSubtype(0xFF),
         {0xFF, 2, 48000, 0, 1, 16, 1},
         {0x12}},
        {MakeSoundEntry("mp4a", {MakeEsds({}, 0x6B)}), mpegAudio, {0x55, 2, 48000, 192000, 4, 16, 0}},
        {MakeSoundEntry("in24"), MEDIASUBTYPE_PCM, {1, 2, 48000, 288000, 6, 24, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const MediaType type = ListOffers(c.entry).at(0);
        const auto* wave = GetFormatAs<WAVEFORMATEX>(type, FORMAT_WaveFormatEx);
        ASSERT_TRUE(wave && type.majortype == MEDIATYPE_Audio && type.subtype == c.subtype);
        EXPECT_EQ(std::memcmp(wave, &c.wave, sizeof(*wave)), 0);
        EXPECT_EQ(BytesAfter(type, sizeof(*wave)), c.trailer);
    }
    // A sound format without a matching wave format still has its pin, but the pin offers no type.
    EXPECT_TRUE(ListOffers(MakeSoundEntry("ulaw")).empty());
}

TEST(DemuxTypes, Mpeg2AndCaptionsHaveTypesOfTheirOwn) {
    const MediaType mpeg2 = ListOffers(MakePictureEntry("xdv3")).at(0);
    // The size of 136 is that of the bare structure, so no sequence header is appended.
    EXPECT_EQ(std::tuple(mpeg2.subtype.Data1, mpeg2.formattype.Data1, mpeg2.cbFormat),
              std::tuple(0xE06D8026, 0xE06D80E3, 136u));
    // Captions need no format block, hence the size of zero.
    const MediaType captions = ListOffers({"c608", Bytes(8)}).at(0);
    EXPECT_EQ(std::tuple(captions.majortype.Data1, captions.subtype.Data1, captions.cbFormat),
              std::tuple(0x670AEA80u, 0x6E8D4A22u, 0u));
}

}  // namespace
}  // namespace Pelora::Testing
