#include "tests/players/PlayerTest.h"

#include "PeloraVideoDesktop/movsource/IMediaEnginePlayerOptions.h"
#include "platform/Event.h"
#include "platform/PropVariant.h"
#include "tests/standins/sharing/SharedTextures.h"

#include <thread>

namespace Pelora::Testing {
namespace {

using OpenAndCloseTest = EitherPlayerTest;

TEST_P(OpenAndCloseTest, OptionsShapeTheEngineAndItsEffects) {
    const auto delayWithoutStereo = [&](PlayerHandle player) {
        plugin.SetAudioDelayEnabled(player, true, false, 0.1);
        plugin.SetStereoDetectEnabled(player, false);
    };
    const struct {
        OpenOptions options;
        DWORD flags;
        Commands commands;
    } cases[] = {
        {{}, 0, {"InsertVideoEffect optional", "SetSource"}},
        {{.audioOutput = AudioOutputMode::None, .realTime = true, .hapAndNotchLC = true},
         MF_MEDIA_ENGINE_FORCEMUTE | MF_MEDIA_ENGINE_REAL_TIME_MODE,
         {"InsertVideoEffect optional", "InsertVideoEffect required", "SetSource"}},
        {{.audioOutput = AudioOutputMode::Captured, .beforeOpen = delayWithoutStereo},
         0,
         {"InsertAudioEffect required", "InsertAudioEffect required", "SetSource"}},
    };
    for (auto [options, flags, commands] : cases) {
        options.kind = GetParam();
        // The software player cannot show what the decoder transform decodes, and leaves it out.
        if (options.kind == PlayerKind::Software) std::erase(commands, "InsertVideoEffect required");
        for (const HRESULT insertion : {S_OK, E_FAIL}) {
            engines.Conditions().effectResult = insertion;
            const SteppedPlayer player(*this, clip, options);
            EXPECT_EQ(player.Engine().Settings().creationFlags, flags);
            EXPECT_EQ(player.Engine().TakeCommands(), commands);
            plugin.Play(player);
            player.Step();
            EXPECT_EQ(player.FrameNumber(), 1) << "with its effects or without";
        }
    }
}

TEST_P(OpenAndCloseTest, AnEngineThatRefusesFailsTheOpen) {
    for (const auto step : {&EngineConditions::creationResult, &EngineConditions::sourceResult}) {
        engines.Conditions() = {};
        engines.Conditions().*step = E_FAIL;
        EXPECT_EQ(plugin.Open(clip, {.kind = GetParam()}), nullptr);
        EXPECT_EQ(StandInMediaEngines::CountAlive(), 0);
    }
}

TEST_P(OpenAndCloseTest, AnErrorIsReportedOnceAndThePlayerKeepsAnswering) {
    const SteppedPlayer player(*this, clip, {.kind = GetParam()});
    plugin.Play(player);
    player.Step(2);
    player.Engine().Fail(MF_MEDIA_ENGINE_ERR_NETWORK, MF_E_NET_READ);
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::LoadFailed);
    player.Step();
    EXPECT_EQ(plugin.GetLastErrorCode(player), PlayerErrorCode::None);
    EXPECT_EQ(plugin.GetLastExtendedErrorCode(player), MF_E_NET_READ);
    EXPECT_EQ(player.FrameNumber(), 2);

    // An error event need not come with an error object.
    const SteppedPlayer vague(*this, clip, {.kind = GetParam()});
    vague.Engine().Raise(MF_MEDIA_ENGINE_EVENT_ERROR);
    EXPECT_EQ(plugin.GetLastErrorCode(vague), PlayerErrorCode::LoadFailed);
    EXPECT_EQ(plugin.GetLastExtendedErrorCode(vague), 0);
}

TEST_P(OpenAndCloseTest, ACutFileFailsToLoadWhileAnotherPlayerPlaysOn) {
    const SteppedPlayer good(*this, clip, {.kind = GetParam()});
    plugin.Play(good);
    for (const std::string& whole :
         {clip, GenerateNumberedClip({.name = "hap.mov", .frameCount = 8, .videoOptions = "-c:v hap"})}) {
        Bytes bytes = ReadBytes(whole);
        bytes.resize(bytes.size() / 2);
        const SteppedPlayer cut(*this, WriteTemporary("cut" + whole.substr(whole.rfind('.')), bytes),
                                {.kind = GetParam(), .hapAndNotchLC = true});
        plugin.Play(cut);
        cut.Seek(1);
        EXPECT_EQ(plugin.GetLastErrorCode(cut), PlayerErrorCode::LoadFailed);
        EXPECT_FALSE(plugin.CanPlay(cut) || plugin.GetTexturePointer(cut));
        good.Step();
    }
    EXPECT_EQ(good.FrameNumber(), 2);
}

TEST_P(OpenAndCloseTest, EventsDuringAndAfterTheCloseAreDropped) {
    for (int round = 0; round < 10; ++round) {
        SteppedPlayer player(*this, clip, {.kind = GetParam()});
        const ComPtr<IMFMediaEngineNotify> callback = player.Engine().Attachments().callback;
        const auto raiseEvents = [&] {
            for (const DWORD event : {MF_MEDIA_ENGINE_EVENT_ERROR, MF_MEDIA_ENGINE_EVENT_FORMATCHANGE,
                                      MF_MEDIA_ENGINE_EVENT_WAITING})
                EXPECT_EQ(callback->EventNotify(event, 0, 0), S_OK);
        };
        std::jthread events([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) raiseEvents();
        });
        player.RunFrame();
        player.Close();
        EXPECT_TRUE(player.Engine().IsShutDown());

        // The next player is likely to be made in the same memory.
        const SteppedPlayer next(*this, clip, {.kind = GetParam()});
        raiseEvents();
        EXPECT_EQ(plugin.GetLastErrorCode(next), PlayerErrorCode::None);
        EXPECT_FALSE(plugin.IsPlaybackStalled(next));

        const Event stable(Event::Reset::Manual);
        callback->EventNotify(MF_MEDIA_ENGINE_EVENT_NOTIFYSTABLESTATE,
                              reinterpret_cast<DWORD_PTR>(stable.Handle()), 0);
        EXPECT_TRUE(stable.Wait(0)) << "the engine would wait for ever";
    }
    plugin.Issue(RenderEvent::CollectGarbage);
    EXPECT_EQ(SharedTextures::CountLive(), 0);
}

INSTANTIATE_FOR_EITHER_PLAYER(OpenAndCloseTest);

TEST_F(PlayerTest, TheResolversOptionsFollowThePlayerAndOutliveIt) {
    using Quen::Win8Hardware::IMediaEnginePlayerOptions;
    SteppedPlayer player(*this, clip);
    PropVariant value;
    player.Engine().Attachments().resolverConfiguration->GetValue({__uuidof(IMediaEnginePlayerOptions), 0},
                                                                  &value);
    ASSERT_EQ(value.vt, VT_UNKNOWN);
    const auto options = QueryAs<IMediaEnginePlayerOptions>(value.punkVal);
    EXPECT_FALSE(options->IsCustomMovParserEnabled());
    plugin.SetCustomMovParserEnabled(player, true);
    EXPECT_TRUE(options->IsCustomMovParserEnabled());
    player.Close();
    EXPECT_FALSE(options->IsCustomMovParserEnabled());
}

TEST_F(PlayerTest, ASinkThatTheDecoderReplacesIsLetGo) {
    const auto record = [](int width) {
        return Record(GenerateNumberedClip(
            {.name = "hap.mov", .width = width, .frameCount = 8, .videoOptions = "-c:v hap"}));
    };
    Recording recording = record(160);
    recording.AppendVideo(record(96));
    const SteppedPlayer player(*this, recording, {.hapAndNotchLC = true});
    plugin.Play(player);
    player.Step(7);
    EXPECT_EQ(player.FrameNumber(), 7);
    player.Step(3);
    EXPECT_EQ(player.FrameNumber(), 2);
    EXPECT_EQ(player.Picture().width, 96);
    EXPECT_EQ(plugin.GetWidth(player), 96);
    EXPECT_EQ(plugin.GetTextureTimeStamp(player), 10 * kFrameHns);
}

}  // namespace
}  // namespace Pelora::Testing
