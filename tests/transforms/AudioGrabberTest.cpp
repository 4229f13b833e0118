/*
 * Checks the transform that passes silence downstream while keeping the real audio for GrabAudio.
 * Samples go in through the Media Foundation calls, and what was kept is read back by grabbing or
 * by the count of buffered samples. The fixture puts the transform into the state in which it
 * captures, and the tests then change one condition at a time: the type, the switches, the stream
 * messages, a full ring or a drain.
 */
#include "PeloraVideoDesktop/transforms/AudioGrabberMFT.h"
#include "tests/support/Wait.h"
#include "tests/transforms/TransformDriver.h"

#include <gtest/gtest.h>

#include <numeric>

namespace Pelora::Testing {
namespace {

using Floats = std::vector<float>;

class AudioGrabber : public testing::Test {
protected:
    // Starts with 16-bit stereo at 48 kHz. Grabs give audio only while the grabber is attached,
    // and give silence while it is paused, so both are set here.
    void SetUp() override {
        Connect(grabber.Get(), MakeAudioType(MFAudioFormat_PCM, 16, 2));
        Send(grabber.Get(), MFT_MESSAGE_NOTIFY_BEGIN_STREAMING);
        grabber->SetAttachedToEngine(true);
        grabber->SetPausedOrSeeking(false);
    }

    // Empty when GrabAudio answers 0, which must leave the buffer alone.
    Floats Grab(int count, int channelCount) {
        // The filler 9 occurs in no expected audio, so an untouched buffer can be told from one
        // filled with silence.
        Floats buffer(count, 9.0f);
        const int answer = grabber->GrabAudio(buffer.data(), count, channelCount);
        if (answer == count) return buffer;
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(buffer, Floats(count, 9.0f));
        return {};
    }

    TransformOutput Feed(const Bytes& data) { return Process(grabber.Get(), MakeSample(data)); }

    // The frames (1, -1) and (0, 1).
    const Bytes twoFrames = {0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00, 0xFF, 0x7F};
    const ComPtr<Quen::AudioGrabberMFT> grabber = MakeCom<Quen::AudioGrabberMFT>(48'000);
};

TEST_F(AudioGrabber, TakesOnlyConsistentPcmAtTheHostRate) {
    EXPECT_EQ(ListSubtypes(grabber.Get(), &IMFTransform::GetInputAvailableType),
              (std::vector{MFAudioFormat_PCM, MFAudioFormat_Float}));
    // At 100 Hz, two bytes a sample make 200 bytes a second. The type is consistent in itself, and
    // only its rate can be the reason for the refusal.
    const auto otherRate =
        MakeAudioType(MFAudioFormat_PCM, 16, 1,
                      {{MF_MT_AUDIO_SAMPLES_PER_SECOND, 100}, {MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 200}});
    // The huge channel count aims at overflow: 0x80000001 channels of 2 bytes wrap in 32 bits to
    // 2, which is the block size of real mono. The last type lacks the audio attributes
    // altogether.
    const std::pair<ComPtr<IMFMediaType>, HRESULT> cases[] = {
        {otherRate, MF_E_INVALIDMEDIATYPE},
        {MakeAudioType(MFAudioFormat_AAC, 16, 1), E_FAIL},
        {MakeAudioType(MFAudioFormat_PCM, 8, 1), MF_E_INVALIDMEDIATYPE},
        {MakeAudioType(MFAudioFormat_PCM, 16, 1, {{MF_MT_AUDIO_NUM_CHANNELS, 0x8000'0001}}),
         MF_E_INVALIDMEDIATYPE},
        {MakeAudioType(MFAudioFormat_PCM, 16, 1, {{MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 1}}),
         MF_E_INVALIDMEDIATYPE},
        {MakeType(MFMediaType_Audio, MFAudioFormat_PCM), MF_E_ATTRIBUTENOTFOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(grabber->SetInputType(0, c.first.Get(), 0), c.second) << &c - cases;
    EXPECT_EQ(grabber->SetOutputType(0, otherRate.Get(), 0), MF_E_INVALIDMEDIATYPE);
    // The refused types must leave the stereo type from SetUp in force.
    EXPECT_EQ(grabber->GetChannelCount(), 2);

    // With no channels a frame has no size, so input is refused and nothing is kept.
    Connect(grabber.Get(), MakeAudioType(MFAudioFormat_PCM, 16, 0));
    EXPECT_EQ(Feed(twoFrames).result, E_UNEXPECTED);
    EXPECT_EQ(Grab(2, 2), Floats());
}

TEST_F(AudioGrabber, ConvertsSamplesAndChannels) {
    // Fewer channels keep the first ones instead of mixing, as a mix of (1, -1) would give 0, and
    // extra channels are silent. Five samples for two channels make two whole frames, and the
    // fifth is zero. The scale depends on the width: 0x7FFF is 1 in 16 bits, while 24 bits divide
    // by 2^23, so the lowest step is 0x1p-23. The bytes of the last two cases are the same, but
    // mean -0.5 as an integer and -2 as a float.
    const struct {
        GUID subtype;
        UINT32 bits, inputChannels;
        Bytes data;
        int channels;
        Floats wanted;
    } cases[] = {
        {MFAudioFormat_PCM, 16, 2, twoFrames, 1, {1, 0}},
        {MFAudioFormat_PCM, 16, 2, twoFrames, 4, {1, -1, 0, 0, 0, 1, 0, 0}},
        {MFAudioFormat_PCM, 16, 2, twoFrames, 2, {1, -1, 0, 1, 0}},
        {MFAudioFormat_PCM, 24, 1, {0, 0, 0x80, 1, 0, 0}, 1, {-1, 0x1p-23f}},
        {MFAudioFormat_PCM, 32, 1, {0, 0, 0, 0xC0}, 1, {-0.5f}},
        {MFAudioFormat_Float, 32, 1, {0, 0, 0, 0xC0}, 1, {-2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Connect(grabber.Get(), MakeAudioType(c.subtype, c.bits, c.inputChannels));
        Feed(c.data);
        // The count is in single samples, neither bytes nor frames: 8 bytes of 16-bit stereo are
        // 4.
        EXPECT_EQ(grabber->GetBufferedSampleCount(), c.data.size() / (c.bits / 8));
        EXPECT_EQ(Grab(c.wanted.size(), c.channels), c.wanted);
        EXPECT_EQ(grabber->GetBufferedSampleCount(), 0);
    }
}

TEST_F(AudioGrabber, KeepsItsAudioThroughGrabsThatGiveNone) {
    Feed(twoFrames);
    float buffer[2];
    EXPECT_EQ(grabber->GrabAudio(nullptr, 2, 2), 0);
    EXPECT_EQ(grabber->GrabAudio(buffer, -2, 2), 0);
    EXPECT_EQ(grabber->GrabAudio(buffer, 2, 0), 0);
    // Three frames are wanted and two are held. Outside a drain a grab gives all or nothing, and a
    // refused one takes nothing.
    EXPECT_EQ(Grab(6, 2), Floats());
    for (const auto set :
         {&Quen::AudioGrabberMFT::SetCaptureEnabled, &Quen::AudioGrabberMFT::SetAttachedToEngine}) {
        (grabber.Get()->*set)(false);
        // While either switch is off the output is still silence, but the input is not kept. The
        // count reads 0 although the first two frames are still stored, as the last grab of this
        // test shows.
        EXPECT_EQ(Process(grabber.Get(), MakeSample(twoFrames), 8).data, Bytes(8));
        EXPECT_EQ(Grab(2, 2), Floats());
        EXPECT_EQ(grabber->GetBufferedSampleCount(), 0);
        (grabber.Get()->*set)(true);
    }
    grabber->SetPausedOrSeeking(true);
    // A paused grab is answered in full with silence, even beyond the four samples held, and uses
    // none of them up.
    EXPECT_EQ(Grab(6, 2), Floats(6));
    grabber->SetPausedOrSeeking(false);
    EXPECT_EQ(Grab(4, 2), (Floats{1, -1, 0, 1}));
    EXPECT_EQ(grabber->GetBufferedSampleCount(), 0);
}

TEST_F(AudioGrabber, CapturesFromAHostThatDoesNotAnnounceStreaming) {
    // The fixture's grabber was already told that streaming begins, so this test needs one of its
    // own.
    const auto unannounced = MakeCom<Quen::AudioGrabberMFT>(48'000);
    Connect(unannounced.Get(), MakeAudioType(MFAudioFormat_PCM, 16, 2));
    unannounced->SetAttachedToEngine(true);
    unannounced->SetPausedOrSeeking(false);
    Process(unannounced.Get(), MakeSample(twoFrames));
    Floats buffer(4);
    EXPECT_EQ(unannounced->GrabAudio(buffer.data(), 4, 2), 4);
    EXPECT_EQ(buffer, (Floats{1, -1, 0, 1}));
}

TEST_F(AudioGrabber, DropsStaleAudio) {
    // It carries no audio, so the count can only fall to 0 through the flag.
    const ComPtr<IMFSample> discontinuous = MakeSample({});
    discontinuous->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
    // The change of type must come last: as 32-bit floats the same eight bytes would count as 2
    // samples, not 4.
    const std::function<void()> causes[] = {
        [&] { Send(grabber.Get(), MFT_MESSAGE_COMMAND_FLUSH); },
        [&] { Send(grabber.Get(), MFT_MESSAGE_NOTIFY_END_STREAMING); },
        [&] { Process(grabber.Get(), discontinuous); },
        [&] { Connect(grabber.Get(), MakeAudioType(MFAudioFormat_Float, 32, 2)); },
    };
    for (const auto& cause : causes) {
        Feed(twoFrames);
        ASSERT_EQ(grabber->GetBufferedSampleCount(), 4);
        cause();
        EXPECT_EQ(grabber->GetBufferedSampleCount(), 0) << &cause - causes;
    }
}

TEST_F(AudioGrabber, StartsOverWhenItsRingIsFull) {
    // A frame is 1024 floats. Each input of 480 frames lasts 10 ms, so 100 of them are one second,
    // 196,608,000 bytes, which fills the ring exactly.
    constexpr int kFrameBytes = 4'096;
    Connect(grabber.Get(), MakeAudioType(MFAudioFormat_Float, 32, kFrameBytes / 4));
    const ComPtr<IMFSample> sample = MakeSample(Bytes(480 * kFrameBytes));
    for (int count = 0; count < 100; ++count) Process(grabber.Get(), sample);
    EXPECT_EQ(grabber->GetBufferedSampleCount(), 196'608'000 / 4);
    Feed(Bytes(kFrameBytes));
    // The frame that finds no room is dropped together with everything that was held.
    EXPECT_EQ(grabber->GetBufferedSampleCount(), 0);
}

// Each piece lasts as long as its own samples; output of a whole input keeps that input's duration.
TEST_F(AudioGrabber, CutsItsSilenceToTheCallersSamplesAndTimesEachPiece) {
    Connect(grabber.Get(), MakeAudioType(MFAudioFormat_Float, 32, 1));
    // The ramp starts at 1, so no input sample can be mistaken for the silence in the output.
    Floats ramp(72);
    std::iota(ramp.begin(), ramp.end(), 1.0f);
    const auto* bytes = reinterpret_cast<const uint8_t*>(ramp.data());

    // 72 samples last 15,000 units of 100 ns. The output buffer has room for 48 samples and 3
    // bytes, and the 3 bytes stay unused because samples are not split. The first piece thus lasts
    // 10,000 units, and the second starts at 15,000 with the 24 samples left.
    const TransformOutput first =
        Process(grabber.Get(), MakeSample(Bytes(bytes, bytes + 72 * 4), 5'000, 15'000), 48 * 4 + 3);
    EXPECT_EQ(std::tie(first.data, first.status, first.timeHns, first.durationHns),
              std::tuple(Bytes(48 * 4), MFT_OUTPUT_DATA_BUFFER_INCOMPLETE, 5'000, 10'000));
    const TransformOutput second = Pull(grabber.Get());
    EXPECT_EQ(std::tie(second.data, second.status, second.timeHns, second.durationHns),
              std::tuple(Bytes(24 * 4), 0u, 15'000, 5'000));
    EXPECT_EQ(Grab(72, 1), ramp);

    // Two samples last 416.67 units, so the 417 shows that the duration was taken from the input.
    const TransformOutput whole = Process(grabber.Get(), MakeSample(Bytes(8), 40'000, 417));
    EXPECT_EQ(std::tie(whole.timeHns, whole.durationHns), std::tuple(40'000, 417));
    // An input without a time gives an output without one.
    EXPECT_EQ(Feed(Bytes(4)).timeHns, std::nullopt);
}

TEST_F(AudioGrabber, ADrainWaitsOnlyForAHostThatPulls) {
    // A thread that is kept from running for long looks like a host that has gone, so try again.
    ASSERT_TRUE(WaitUntil([&] {
        // The grab takes one of the two frames. While the other waits, the drain answers with an
        // empty sample instead of asking for input, which keeps the host pulling.
        Feed(twoFrames);
        Send(grabber.Get(), MFT_MESSAGE_COMMAND_DRAIN);
        EXPECT_EQ(Grab(2, 2), (Floats{1, -1}));
        const TransformOutput filler = Pull(grabber.Get());
        return filler.result == S_OK && filler.sample && filler.data.empty();
    }));
    // During a drain a short grab is filled up with zeros instead of being refused, because no
    // more audio will come. It empties the ring, and the drain ends.
    EXPECT_EQ(Grab(6, 2), (Floats{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Pull(grabber.Get()).result, MF_E_TRANSFORM_NEED_MORE_INPUT);

    Feed(twoFrames);
    Send(grabber.Get(), MFT_MESSAGE_COMMAND_DRAIN);
    // Nobody grabs this time, so the drain must give up by itself and drop what is left.
    EXPECT_TRUE(WaitUntil([&] { return Pull(grabber.Get()).result == MF_E_TRANSFORM_NEED_MORE_INPUT; }));
    EXPECT_EQ(grabber->GetBufferedSampleCount(), 0);
}

}  // namespace
}  // namespace Pelora::Testing
