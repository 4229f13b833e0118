#include "PeloraVideoDesktop/transforms/Audio360Library.h"
#include "PeloraVideoDesktop/transforms/AudioTbeMFT.h"
#include "tests/standins/audio360/Audio360StandIn.h"
#include "tests/transforms/TransformDriver.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using Calls = std::vector<std::string>;

// Four bytes a frame, for 16-bit stereo output. At 960 frames that is 3,840 bytes, which happens
// to equal the 3,840 samples that a packet of four channels puts in the queue.
constexpr DWORD kPacketSilenceBytes = Audio360StandIn::kFramesPerPacket * 4;

class SpatialAudio : public testing::Test {
protected:
    void TearDown() override {
        // The fixture's members outlive TearDown, so the transform has to be let go here before
        // its objects can be counted.
        spatial.Reset();
        EXPECT_EQ(library.liveObjectCount, 0);
        EXPECT_EQ(library.TakeMisuses(), Calls());
    }

    void ConnectOpus() {
        Connect(spatial.Get(), MakeOpusType(4));
        // Drops the calls that create the engine, so that tests see what follows.
        library.TakeCalls();
    }

    TransformOutput Play(const Bytes& packet, DWORD capacity = 48'000) {
        return Process(spatial.Get(), MakeSample(packet, 1'000), capacity);
    }

    ComPtr<IMFMediaType> OutputType() {
        ComPtr<IMFMediaType> type;
        ThrowIfFailed(spatial->GetOutputCurrentType(0, &type));
        return type;
    }

    DWORD InputStatus() {
        // The 9 tells a status that was never written from a real 0.
        DWORD flags = 9;
        ThrowIfFailed(spatial->GetInputStatus(0, &flags));
        return flags;
    }

    // Declared before the transform and so initialised first: the library is loaded by the time
    // the transform is made.
    Audio360StandIn& library = Audio360StandIn::Load();
    ComPtr<Quen::AudioTbeMFT> spatial = MakeCom<Quen::AudioTbeMFT>();
};

TEST_F(SpatialAudio, CopiesPcmThroughWithItsTimes) {
    const ComPtr<IMFMediaType> type = MakeAudioType(MFAudioFormat_PCM, 16, 1);
    Connect(spatial.Get(), type);
    EXPECT_TRUE(HaveSameAttributes(OutputType().Get(), type.Get()));

    const TransformOutput whole = Process(spatial.Get(), MakeSample({1, 2, 3, 4}, 100, 77), 8);
    EXPECT_EQ(std::tie(whole.data, whole.timeHns, whole.durationHns), std::tuple(Bytes{1, 2, 3, 4}, 100, 77));

    // A buffer of 6 takes three quarters of the packet: 625 of 833. The rest begins at 100 + 625 =
    // 725 and lasts 208, so the two parts add up to the whole.
    const TransformOutput first = Process(spatial.Get(), MakeSample({1, 2, 3, 4, 5, 6, 7, 8}, 100, 833), 6);
    EXPECT_EQ(std::tie(first.data, first.status, first.durationHns),
              std::tuple(Bytes{1, 2, 3, 4, 5, 6}, MFT_OUTPUT_DATA_BUFFER_INCOMPLETE, 625));
    // A pull without a buffer is refused while data waits, and costs none of it.
    EXPECT_EQ(Pull(spatial.Get()).result, E_INVALIDARG);
    const TransformOutput rest = Pull(spatial.Get(), 6);
    EXPECT_EQ(std::tie(rest.data, rest.timeHns, rest.durationHns), std::tuple(Bytes{7, 8}, 725, 208));
    EXPECT_EQ(library.TakeCalls(), Calls());
}

TEST_F(SpatialAudio, NegotiatesStereoPcmForOpus) {
    EXPECT_EQ(ListSubtypes(spatial.Get(), &IMFTransform::GetInputAvailableType),
              (std::vector{MFAudioFormat_Opus, MFAudioFormat_PCM}));
    EXPECT_EQ(spatial->SetInputType(0, MakeAudioType(MFAudioFormat_Float, 32, 2).Get(), 0),
              MF_E_INVALIDMEDIATYPE);
    ConnectOpus();
    // Once a type is set, both places in the list answer with its subtype.
    EXPECT_EQ(ListSubtypes(spatial.Get(), &IMFTransform::GetInputAvailableType),
              std::vector(2, MFAudioFormat_Opus));
    const auto wanted = MakeAudioType(MFAudioFormat_PCM, 16, 2,
                                      {{MF_MT_ALL_SAMPLES_INDEPENDENT, 1},
                                       {MF_MT_COMPRESSED, 0},
                                       {MF_MT_AUDIO_PREFER_WAVEFORMATEX, 1},
                                       {MF_MT_FIXED_SIZE_SAMPLES, 1}});
    EXPECT_TRUE(HaveSameAttributes(OutputType().Get(), wanted.Get()));
    EXPECT_TRUE(HaveSameAttributes(GetOfferedOutputType(spatial.Get()).Get(), wanted.Get()));
    MFT_OUTPUT_STREAM_INFO info = {};
    spatial->GetOutputStreamInfo(0, &info);
    EXPECT_EQ(info.cbSize, 48'000u);
    // 24 bits are refused, and so is a block alignment of 2, since a frame of 16-bit stereo takes
    // 4 bytes.
    for (const auto& refused : {MakeAudioType(MFAudioFormat_PCM, 24, 2),
                                MakeAudioType(MFAudioFormat_PCM, 16, 2, {{MF_MT_AUDIO_BLOCK_ALIGNMENT, 2}})})
        EXPECT_EQ(spatial->SetOutputType(0, refused.Get(), 0), MF_E_INVALIDMEDIATYPE);

    EXPECT_EQ(library.customDeviceName, "");
    // The cast compiles only if the settings are exactly 112 bytes long, and the comparison then
    // covers every word of them.
    auto words = std::bit_cast<std::array<uint32_t, 28>>(library.engineSettings);
    // These two words hold a pointer, which differs from run to run. It is checked for not being
    // null and then zeroed, so that the rest can be compared with constants.
    EXPECT_NE(std::exchange(words[4], 0) | std::exchange(words[5], 0), 0u) << "the text's address";
    EXPECT_EQ(words, (std::array<uint32_t, 28>{std::bit_cast<uint32_t>(48'000.0f),
                                               1024,
                                               0,
                                               0,
                                               0,
                                               0,
                                               1,
                                               1,
                                               4096,
                                               128,
                                               8,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               0,
                                               1,
                                               1}));
}

TEST_F(SpatialAudio, DrivesTheLibraryThroughAStream) {
    // There is no engine yet, so these have to be remembered. They are set in a different order
    // from the one in which the library gets them.
    spatial->SetFocusRotation(5, 6, 7, 8);
    spatial->SetFocusProps(-12, 90);
    spatial->SetFocusEnabled(true);
    spatial->SetHeadOrientation(1, 2, 3, 4);
    spatial->SetVolume(0.5f);
    Connect(spatial.Get(), MakeOpusType(4));
    Send(spatial.Get(), MFT_MESSAGE_NOTIFY_BEGIN_STREAMING);
    // The settings are still missing from the log: they wait for the first packet.
    EXPECT_EQ(library.TakeCalls(), (Calls{"CreateDecoder 19", "CreateEngine", "CreateQueue", "Reset 1",
                                          "Flush", "Start", "Play"}));

    const TransformOutput output = Play({7, 7, 7});
    // The sample was sent without a duration. The 200,000 comes from the packet: 960 frames at 48
    // kHz are 20 ms.
    EXPECT_EQ(std::tie(output.data, output.timeHns, output.durationHns),
              std::tuple(Bytes(kPacketSilenceBytes), 1'000, 200'000));
    EXPECT_EQ(library.TakeCalls(),
              (Calls{"SetVolume 0.5 0 0", "SetListenerOrientation 1 2 3 4", "EnableFocus 1 1",
                     "SetOffFocusLevel -12", "SetFocusWidth 90", "SetFocusOrientation 5 6 7 8",
                     "Decode 3 23040", "QueueSize 5", "Enqueue 7 3840 5"}));

    // Only what has changed is sent again, here the volume.
    spatial->SetVolume(0.25f);
    Play({8});
    Send(spatial.Get(), MFT_MESSAGE_NOTIFY_END_OF_STREAM);
    Send(spatial.Get(), MFT_MESSAGE_NOTIFY_END_STREAMING);
    Send(spatial.Get(), MFT_MESSAGE_NOTIFY_BEGIN_STREAMING);
    spatial.Reset();
    // The second start has to take back the end-of-stream mark, which the first had no need to do.
    // At the end the queue goes before the engine, the reverse of their creation.
    EXPECT_EQ(library.TakeCalls(),
              (Calls{"SetVolume 0.25 0 0", "Decode 1 23040", "QueueSize 5", "Enqueue 8 3840 5",
                     "SetEndOfStream 1", "Suspend", "Pause", "Reset 1", "Flush", "Start", "SetEndOfStream 0",
                     "Play", "DeleteDecoder", "DestroyQueue", "DestroyEngine"}));
}

TEST_F(SpatialAudio, ASecondOpusTypeReplacesTheEngineAndKeepsItsState) {
    ConnectOpus();
    Send(spatial.Get(), MFT_MESSAGE_NOTIFY_BEGIN_STREAMING);
    // A volume of 0 must count as a setting, not as none.
    spatial->SetVolume(0);
    library.TakeCalls();
    Connect(spatial.Get(), MakeOpusType(2));
    Play({1});
    // The old engine is gone before the new one is made. As the stream is already running, the new
    // one starts without another message, and it gets the volume again. With two channels the room
    // is 5,760 * 2 = 11,520 samples, and the packet 960 * 2 = 1,920.
    EXPECT_EQ(library.TakeCalls(),
              (Calls{"DeleteDecoder", "DestroyQueue", "DestroyEngine", "CreateDecoder 19", "CreateEngine",
                     "CreateQueue", "Start", "Play", "SetVolume 0 0 0", "Decode 1 11520", "QueueSize 5",
                     "Enqueue 1 1920 5"}));
}

// Only 0 to 28 name a layout: a code outside them, from the stream or the host, leaves the way open for a
// later one, and is never given to the queue.
TEST_F(SpatialAudio, TakesTheFirstLayoutThatIsNamed) {
    // In the first case the stream's 29 and the host's 30, -1 and 29 are passed over, 11 is taken,
    // and 12 comes too late. In the third the stream's own 3 wins over the host.
    const struct {
        int32_t streamMap;
        std::vector<int32_t> hostModes;
        std::optional<int32_t> wanted;
    } cases[] = {
        {29, {30, -1, 29, 11, 12}, 11},
        {-1, {-7, 12}, 12},
        {3, {11}, 3},
        {30, {30, 29, -2, 31}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // A layout once taken stays, so each case needs a new transform.
        spatial = MakeCom<Quen::AudioTbeMFT>();
        library.channelMap = c.streamMap;
        ConnectOpus();
        for (const int32_t mode : c.hostModes) spatial->SetChannelMapIfUnknown(mode);
        // Input is welcome even without a layout, so the stream does not stall.
        EXPECT_EQ(InputStatus(), MFT_INPUT_STATUS_ACCEPT_DATA);
        const TransformOutput output = Play({1});
        const Calls calls = library.TakeCalls();
        if (c.wanted) {
            const std::string map = std::to_string(*c.wanted);
            EXPECT_EQ(Calls(calls.end() - 2, calls.end()),
                      (Calls{"QueueSize " + map, "Enqueue 1 3840 " + map}));
        } else {
            EXPECT_EQ(output.status, MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE);
            // No message was sent to begin streaming; the first packet does it. With no layout it
            // is then neither decoded nor queued.
            EXPECT_EQ(calls, (Calls{"Reset 1", "Flush", "Start", "Play"})) << "streaming begins, and no more";
        }
        EXPECT_EQ(library.TakeMisuses(), Calls());
    }
}

TEST_F(SpatialAudio, APendingAnswerIsNoFailure) {
    // Only negative results are failures, so 1 must lead to the same calls as 0.
    library.creationResult = 1;
    library.startResult = 1;
    Connect(spatial.Get(), MakeOpusType(4));
    Send(spatial.Get(), MFT_MESSAGE_NOTIFY_BEGIN_STREAMING);
    EXPECT_EQ(Play({7}).data, Bytes(kPacketSilenceBytes));
    EXPECT_EQ(library.TakeCalls(),
              (Calls{"CreateDecoder 19", "CreateEngine", "CreateQueue", "Reset 1", "Flush", "Start", "Play",
                     "Decode 1 23040", "QueueSize 5", "Enqueue 7 3840 5"}));
}

// As one that could not be made: the stream goes on, without output, whichever way the start came.
TEST_F(SpatialAudio, AnEngineThatCannotStartIsLetGo) {
    library.startResult = -1;
    ConnectOpus();
    Send(spatial.Get(), MFT_MESSAGE_NOTIFY_BEGIN_STREAMING);
    // The engine is released straight after the failed start, and Play is never called.
    EXPECT_EQ(library.TakeCalls(),
              (Calls{"Reset 1", "Flush", "Start", "DeleteDecoder", "DestroyQueue", "DestroyEngine"}));
    EXPECT_EQ(Play({1}).status, MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE);

    // While streaming, a new type makes and starts its engine at once, so here the failed start
    // shows in SetInputType.
    EXPECT_EQ(spatial->SetInputType(0, MakeOpusType(2).Get(), 0), E_FAIL) << "a new type while streaming";
    EXPECT_EQ(library.TakeCalls(), (Calls{"CreateDecoder 19", "CreateEngine", "CreateQueue", "Start",
                                          "DeleteDecoder", "DestroyQueue", "DestroyEngine"}));
    EXPECT_EQ(Play({1}).status, MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE);
    // Counted while the transform still exists, so it is not its end that freed the objects.
    EXPECT_EQ(library.liveObjectCount, 0);
}

TEST_F(SpatialAudio, WithoutAnEngineItFailsTheTypeAndGivesNothing) {
    EXPECT_EQ(spatial->SetInputType(0, MakeAudioType(MFAudioFormat_Opus, 16, 2).Get(), 0), E_FAIL);
    // Refuses one of the three creations at a time; whatever was made before it has to be freed
    // again.
    for (const int step : {1, 2, 3}) {
        library.refusedCreation = step;
        EXPECT_EQ(spatial->SetInputType(0, MakeOpusType(4).Get(), 0), E_FAIL);
        EXPECT_EQ(library.liveObjectCount, 0);
    }
    // An output type is still set after the failures, so a packet can be sent and simply yields no
    // sample.
    EXPECT_EQ(ReadNumber(OutputType().Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND), 44'100u);
    EXPECT_EQ(Play({1}).status, MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE);
}

TEST_F(SpatialAudio, ItsSilenceIsWhatTheQueueTookAndFitsTheBuffer) {
    ConnectOpus();
    // A bad packet, an empty one and a queue that takes nothing give no sample. If the queue takes
    // 400 samples, that is 100 frames of four channels and so 400 bytes of stereo silence. A
    // buffer of 102 bytes holds 25 whole frames, so 100 bytes.
    const struct {
        Bytes packet;
        int32_t enqueueLimit;
        DWORD capacity, wantedBytes;
    } cases[] = {
        {{Audio360StandIn::kBadPacket}, 3'840, 4'000, 0},
        {{}, 3'840, 4'000, 0},
        {{1}, 0, 4'000, 0},
        {{1}, 400, 4'000, 400},
        {{1}, 3'840, 102, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        library.enqueueLimit = c.enqueueLimit;
        const TransformOutput output = Play(c.packet, c.capacity);
        EXPECT_EQ(std::tie(output.result, output.data), std::tuple(S_OK, Bytes(c.wantedBytes)));
        EXPECT_EQ(output.status == MFT_OUTPUT_DATA_BUFFER_NO_SAMPLE, c.wantedBytes == 0);
        // The packet is used up in every case; silence that did not fit is not carried over.
        EXPECT_EQ(Pull(spatial.Get(), 4).result, MF_E_TRANSFORM_NEED_MORE_INPUT);
    }
}

TEST_F(SpatialAudio, GivesUpOnAQueueThatStaysFullButKeepsThePacket) {
    ConnectOpus();
    // One sample short of room for the longest packet in four channels. The length of a packet is
    // not taken into account: this short one would have fitted.
    library.freeSampleCount = Audio360StandIn::kMaxFramesPerPacket * 4 - 1;
    EXPECT_EQ(InputStatus(), 0u);
    EXPECT_EQ(Play({1}).result, E_UNEXPECTED);
    ++library.freeSampleCount;
    // No new input is sent: the packet that failed above is still held, and goes through now that
    // there is room.
    EXPECT_EQ(Pull(spatial.Get(), 48'000).data.size(), kPacketSilenceBytes);
    EXPECT_EQ(InputStatus(), MFT_INPUT_STATUS_ACCEPT_DATA);
}

TEST(Audio360Library, IsFoundOnTheSearchPathAndLeavesDenormalsAlone) {
    // Has to come before the search path is set, and in a process where the library is not loaded
    // yet.
    EXPECT_FALSE(Quen::LoadAudio360Library());
    ASSERT_TRUE(SetDllDirectoryW(ToWindowsPath(BuildPath("standins")).c_str()));
    EXPECT_TRUE(Quen::LoadAudio360Library());
    // 2^-140 is below the smallest normal float, 2^-126, and so is its double. If loading had left
    // the processor flushing such values, the product would be zero. The volatile keeps the
    // compiler from working it out beforehand, and comparing bits avoids a float comparison that
    // could itself treat the value as zero.
    volatile float denormal = 0x1p-140f;
    EXPECT_NE(std::bit_cast<uint32_t>(denormal * 2), 0u);
}

}  // namespace
}  // namespace Pelora::Testing
