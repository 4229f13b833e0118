// Captured audio, through the exports of the shipped DLL.

#include "tests/host/SteppedPlayer.h"
#include "tests/support/TestMedia.h"
#include "tests/support/Wait.h"
#include "tests/transforms/TestSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace Pelora::Testing {
namespace {

using Floats = std::vector<float>;

// Never in step with the packets, so that the ring does not run empty and start over.
constexpr int kFramesPerGrab = 1'001;

class CapturePlayback : public testing::Test, protected StandInRig {
protected:
    // Grabs on a thread of its own while this one keeps the clock a little ahead.
    Floats Listen(const SteppedPlayer& player, int grabCount, int channelCount) {
        // GrabAudio counts single samples, not frames, so a grab of two channels asks for 2,002.
        const int count = kFramesPerGrab * channelCount;
        // The 9 can be neither sound nor silence, so a place that no grab has written fails the
        // comparison.
        Floats heard(static_cast<size_t>(count) * grabCount, 9.0f);
        const auto audioThread = std::async(std::launch::async, [&] {
            for (int grab = 0; grab < grabCount; ++grab)
                ASSERT_TRUE(WaitUntil([&] {
                    // A grab that returns less than the full count is tried again into the same
                    // place. If the wait gives up, ASSERT_TRUE leaves just this lambda; the future
                    // then becomes ready and ends the loop below.
                    return plugin.GrabAudio(player, &heard[grab * count], count, channelCount) == count;
                }));
        });
        while (audioThread.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            // The buffered count is in the sound's channels, not the grabbed ones, hence
            // GetAudioChannelCount. The clock moves on by 0.1 s only while fewer than 4,004 frames
            // wait, so the reader is fed without the ring growing freely.
            if (plugin.GetAudioBufferedSampleCount(player) <
                4 * kFramesPerGrab * plugin.GetAudioChannelCount(player))
                player.Engine().AdvanceClock(0.1);
        }
        return heard;
    }

    void Play(const SteppedPlayer& player) {
        plugin.Play(player);
        player.RunFrame();
    }
};

// Against FFmpeg's decode of the sound, repeated. It divides 16-bit samples by 32768, we by 32767.
testing::AssertionResult IsSound(const Floats& heard, size_t channelCount, const TestSound& sound,
                                 size_t firstFrame = 0) {
    const Floats decoded = DecodeAudio(sound.path);
    const size_t soundChannels = ReadNumber(sound.type.Get(), MF_MT_AUDIO_NUM_CHANNELS);
    // Times 32768 is exact in a float and gives back the integer sample, so the division below is
    // the one step that rounds and the samples can be compared for equality. At other depths than
    // 16 bits the two factors cancel.
    const float divisor = ReadNumber(sound.type.Get(), MF_MT_AUDIO_BITS_PER_SAMPLE) == 16 ? 32767 : 32768;
    for (size_t index = 0; index < heard.size(); ++index) {
        const size_t channel = index % channelCount;
        // Channels are cut or padded, never mixed. With 2 grabbed of 6, index 5 is channel 1 of
        // frame 2 and so sample 13 of the sound; with 4 grabbed of 1, channels 1 to 3 must be
        // zero. The remainder leads back to the start at each repetition.
        const size_t source =
            ((firstFrame + index / channelCount) * soundChannels + channel) % decoded.size();
        const float wanted = channel < soundChannels ? decoded[source] * 32768 / divisor : 0;
        if (heard[index] != wanted)
            return testing::AssertionFailure()
                   << "sample " << index << ": " << heard[index] << ", not " << wanted;
    }
    return testing::AssertionSuccess();
}

TEST_F(CapturePlayback, GivesEverySampleAndSilencesTheSystemOutput) {
    const struct {
        const char* encoding;
        int soundChannels, grabbedChannels;
        PlayerKind kind;
    } cases[] = {
        {"s16le", 2, 2, PlayerKind::Hardware},
        {"s24le", 6, 2, PlayerKind::Software},
        {"s32le", 2, 1, PlayerKind::Hardware},
        {"f32le", 1, 4, PlayerKind::Software},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const TestSound sound(c.encoding, c.soundChannels);
        const SteppedPlayer player(*this, sound.Repeat(2),
                                   {.kind = c.kind, .audioOutput = AudioOutputMode::Captured});
        EXPECT_EQ(plugin.GetAudioChannelCount(player), c.soundChannels);
        EXPECT_EQ(plugin.GetAudioChannelMask(player), (1 << c.soundChannels) - 1);
        Play(player);
        EXPECT_TRUE(IsSound(Listen(player, 48, c.grabbedChannels), c.grabbedChannels, sound));

        const std::vector<AudioPacket> packets = player.Engine().TakeAudioOutput();
        for (size_t index = 0; index < packets.size(); ++index) {
            // Bytes of a given length start out as zeros: the system gets silence, four bytes a
            // frame whatever the sound's channels, in packets of 0.1 s without a gap.
            EXPECT_TRUE(packets[index].data == Bytes(4'800 * 4));
            EXPECT_EQ(packets[index].timeHns, index * 1'000'000);
        }
        // Nothing is lost or doubled: the frames sent through are those grabbed plus those still
        // in the ring. With 11 packets that would be 52,800 = 48,048 + 4,752.
        EXPECT_EQ(packets.size() * 4'800,
                  48 * kFramesPerGrab + plugin.GetAudioBufferedSampleCount(player) / c.soundChannels);
    }
}

TEST_F(CapturePlayback, WaitsThroughAPauseAndFollowsASeek) {
    const TestSound sound("s16le", 2);
    const SteppedPlayer player(*this, sound.Repeat(2), {.audioOutput = AudioOutputMode::Captured});
    const Floats silence(2 * kFramesPerGrab);
    // Before playback a grab still returns the full count, filled with zeros.
    EXPECT_EQ(Listen(player, 1, 2), silence);
    Play(player);
    EXPECT_TRUE(IsSound(Listen(player, 5, 2), 2, sound));

    plugin.Pause(player);
    player.RunFrame();
    EXPECT_EQ(Listen(player, 1, 2), silence);
    Play(player);
    // The pause used up no sound: five grabs of 1,001 frames came before it, so this one goes on
    // at frame 5,005.
    EXPECT_TRUE(IsSound(Listen(player, 20, 2), 2, sound, 5 * kFramesPerGrab));

    player.Engine().Change([](EngineConditions& conditions) { conditions.holdsSeeking = true; });
    player.Seek(0.25);
    // While the seek is pending, what was buffered at the old position must not be heard.
    EXPECT_EQ(Listen(player, 1, 2), silence);
    player.Engine().Change([](EngineConditions& conditions) { conditions.holdsSeeking = false; });
    player.RunFrame();
    // 0.25 s at 48 kHz is frame 12,000.
    EXPECT_TRUE(IsSound(Listen(player, 20, 2), 2, sound, 12'000));
}

// The ring wraps once it has been read to about half of its capacity: here after 16 seconds.
TEST_F(CapturePlayback, LosesNothingWhereTheRingWraps) {
    constexpr int kRate = 192'000;
    const TestSound sound("f32le", 8, kRate);
    // Nothing here reads the output packets, so 17 seconds of them need not be kept.
    engines.Conditions().recordsAudio = false;
    const SteppedPlayer player(*this, sound.Repeat(18),
                               {.audioOutput = AudioOutputMode::Captured, .hostSampleRate = kRate});
    Play(player);
    // The division gives 3,260 grabs, or 3,263,260 frames: just short of 17 s, and well past the
    // wrap.
    EXPECT_TRUE(IsSound(Listen(player, 17 * kRate / kFramesPerGrab, 2), 2, sound));
}

TEST_F(CapturePlayback, TakesAFileAtTheHostsRateAndLetsItEndUnheard) {
    const SteppedPlayer player(*this, GenerateNumberedClip({.audioOptions = "-c:a aac -ar 48000"}),
                               {.audioOutput = AudioOutputMode::Captured, .hostSampleRate = 32'000});
    Play(player);
    // AAC does not give back exact samples, so one value above 0.05 has to tell sound from
    // silence.
    EXPECT_GT(std::ranges::max(Listen(player, 8, 1)), 0.05f);
    EXPECT_EQ(ReadNumber(player.Engine().TakeAudioOutput().at(0).type.Get(), MF_MT_AUDIO_SAMPLES_PER_SECOND),
              32'000u);
    // There are no grabs from here on, and the unread ring must not keep the player from
    // finishing.
    player.Engine().AdvanceClock(3);
    EXPECT_TRUE(plugin.RunUntil(player, [&] { return plugin.IsFinished(player); }));
}

TEST_F(CapturePlayback, AnswersNothingToBadArgumentsAndWithoutCapture) {
    const Recording recording = TestSound("s16le", 2).Repeat(1);
    const SteppedPlayer captured(*this, recording, {.audioOutput = AudioOutputMode::Captured});
    const SteppedPlayer audible(*this, recording);
    float buffer[2] = {9, 9};
    EXPECT_EQ(plugin.GrabAudio(captured, nullptr, 2, 2), 0);
    EXPECT_EQ(plugin.GrabAudio(captured, buffer, -2, 2), 0);
    EXPECT_EQ(plugin.GrabAudio(captured, buffer, 2, 0), 0);
    EXPECT_EQ(plugin.GrabAudio(audible, buffer, 2, 2), 0);
    // The refused calls leave the caller's buffer as it was.
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(plugin.GetAudioChannelCount(audible), -1);
    // Without capture the system gets the recorded bytes themselves, not silence.
    EXPECT_TRUE(audible.Engine().TakeAudioOutput().at(0).data == recording.streams[0].samples[0].data);
}

}  // namespace
}  // namespace Pelora::Testing
