/*
 * Drives the audio delay and the stereo strip directly as Media Foundation transforms, with no
 * player around them. A test makes a transform, lets Connect settle its types, sends a sample with
 * Process or ProcessInput and looks at what comes back: the audio data is not the matter here, but
 * times, marks and type attributes are. The first two tests use one transform each for rules about
 * types and discarding, and the rest take up what is particular to either. The transforms keep
 * state between calls, so the order of steps within a test counts.
 */
#include "PeloraVideoDesktop/transforms/AudioDelayMFT.h"
#include "PeloraVideoDesktop/transforms/StripStereoMFT.h"
#include "tests/transforms/TransformDriver.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using Quen::AudioTransforms::AudioDelayMFT;
using Quen::VideoTransforms::StripStereoMFT;

// The stride has nothing to do with stereo. It is there to show that clearing the layout leaves
// other attributes alone.
ComPtr<IMFMediaType> MakeStereoType(UINT32 is3d, UINT32 format) {
    return MakeType(MFMediaType_Video, MFVideoFormat_NV12,
                    {{MF_MT_VIDEO_3D, is3d}, {MF_MT_VIDEO_3D_FORMAT, format}, {MF_MT_DEFAULT_STRIDE, 64}});
}

TEST(InPlaceTransform, ANewInputTypeClearsTheOutputTypeAndCallersGetCopies) {
    const auto delay = MakeCom<AudioDelayMFT>();
    const ComPtr<IMFMediaType> type = MakeAudioType(MFAudioFormat_AAC, 16, 2);
    Connect(delay.Get(), type);
    ComPtr<IMFMediaType> current;
    ASSERT_EQ(delay->GetInputCurrentType(0, &current), S_OK);
    // Another object with the same attributes: a caller that changes what it got does not change
    // the transform's own type.
    EXPECT_NE(current.Get(), type.Get());
    EXPECT_TRUE(HaveSameAttributes(current.Get(), type.Get()));

    // The order matters. Null takes the input type away and leaves the output type; setting the
    // type again then fills an empty place, which leaves it too.
    for (IMFMediaType* keepsOutput : {static_cast<IMFMediaType*>(nullptr), type.Get()}) {
        EXPECT_EQ(delay->SetInputType(0, keepsOutput, 0), S_OK);
        EXPECT_EQ(delay->GetOutputCurrentType(0, &current), S_OK);
    }
    // Now an input type is replaced, and that clears the output type even though the new one is
    // the same.
    EXPECT_EQ(delay->SetInputType(0, type.Get(), 0), S_OK);
    EXPECT_EQ(delay->GetOutputCurrentType(0, &current), MF_E_TRANSFORM_TYPE_NOT_SET);
}

TEST(InPlaceTransform, DiscardsItsSampleOnRequest) {
    const auto strip = MakeCom<StripStereoMFT>();
    Connect(strip.Get(), MakeStereoType(0, 0));
    ASSERT_EQ(strip->ProcessInput(0, MakeSample({1}).Get(), 0), S_OK);
    // With this flag and no sample to fill, the call succeeds and drops the held sample, so the
    // next pull has to ask for more input.
    const TransformOutput output = Pull(strip.Get(), {}, MFT_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER);
    EXPECT_EQ(output.result, S_OK);
    EXPECT_FALSE(output.sample);
    EXPECT_EQ(Pull(strip.Get()).result, MF_E_TRANSFORM_NEED_MORE_INPUT);
}

TEST(StripStereo, OffersManyTypesButTakesOnlyNv12) {
    const auto strip = MakeCom<StripStereoMFT>();
    const std::vector<GUID> offered = ListSubtypes(strip.Get(), &IMFTransform::GetInputAvailableType);
    ASSERT_EQ(offered.size(), 9u);
    EXPECT_EQ(offered[3], MFVideoFormat_YUY2);
    EXPECT_EQ(ListSubtypes(strip.Get(), &IMFTransform::GetOutputAvailableType), offered);

    // Being offered is no promise: YUY2 is in the list above and is still refused. On input a 3D
    // flag or a layout is welcome, but either one alone rules a type out as output.
    const struct {
        ComPtr<IMFMediaType> type;
        HRESULT asInput, asOutput;
    } cases[] = {
        {MakeStereoType(0, 0), S_OK, S_OK},
        {MakeStereoType(1, 0), S_OK, MF_E_INVALIDMEDIATYPE},
        {MakeStereoType(0, 2), S_OK, MF_E_INVALIDMEDIATYPE},
        {MakeType(MFMediaType_Video, MFVideoFormat_YUY2), MF_E_INVALIDMEDIATYPE, MF_E_INVALIDMEDIATYPE},
        {MakeType(MFMediaType_Audio, MFVideoFormat_NV12), MF_E_INVALIDMEDIATYPE, MF_E_INVALIDMEDIATYPE},
        {MakeType(MFMediaType_Video, GUID_NULL), MF_E_ATTRIBUTENOTFOUND, MF_E_ATTRIBUTENOTFOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Test-only calls set nothing, so one transform can answer for every case without the
        // earlier ones having a say.
        EXPECT_EQ(strip->SetInputType(0, c.type.Get(), MFT_SET_TYPE_TEST_ONLY), c.asInput);
        EXPECT_EQ(strip->SetOutputType(0, c.type.Get(), MFT_SET_TYPE_TEST_ONLY), c.asOutput);
    }
}

TEST(StripStereo, ClearsTheLayoutFromTypeAndSamples) {
    const auto strip = MakeCom<StripStereoMFT>();
    ComPtr<IMFAttributes> first, second;
    ASSERT_EQ(strip->GetAttributes(&first), S_OK);
    ASSERT_EQ(strip->GetAttributes(&second), S_OK);
    // Callers share one attribute store, so what one of them sets is seen by the others.
    EXPECT_EQ(first.Get(), second.Get());
    for (const GUID& key : {MF_SA_D3D11_AWARE, MFT_SUPPORT_3DVIDEO, MF_ENABLE_3DVIDEO_OUTPUT})
        EXPECT_EQ(ReadNumber(first.Get(), key), 1u);

    EXPECT_EQ(strip->GetInputStereoFormat(), std::nullopt);
    Connect(strip.Get(), MakeStereoType(1, 2));
    EXPECT_EQ(strip->GetInputStereoFormat(), 2u);
    // The flag and the layout are set to 0, not removed, and the stride stays.
    EXPECT_TRUE(HaveSameAttributes(GetOfferedOutputType(strip.Get()).Get(), MakeStereoType(0, 0).Get()));

    const ComPtr<IMFSample> sample = MakeSample({1});
    // The same sample object comes back, with no copy made. A sample without the 3D attribute is
    // not given one; a mark of 1 must read 0 afterwards.
    EXPECT_EQ(Process(strip.Get(), sample).sample.Get(), sample.Get());
    EXPECT_EQ(sample->GetItem(MFSampleExtension_3DVideo, nullptr), MF_E_ATTRIBUTENOTFOUND);
    sample->SetUINT32(MFSampleExtension_3DVideo, 1);
    EXPECT_EQ(ReadNumber(Process(strip.Get(), sample).sample.Get(), MFSampleExtension_3DVideo), 0u);
}

TEST(AudioDelay, OffersItsInputTypeOnceItHasOne) {
    const auto delay = MakeCom<AudioDelayMFT>();
    const std::vector<GUID> offered = {MFAudioFormat_PCM, MFAudioFormat_Float, MFAudioFormat_AAC,
                                       MFAudioFormat_MP3};
    EXPECT_EQ(ListSubtypes(delay.Get(), &IMFTransform::GetInputAvailableType), offered);
    EXPECT_EQ(ListSubtypes(delay.Get(), &IMFTransform::GetOutputAvailableType), offered);
    EXPECT_EQ(delay->SetInputType(0, MakeStereoType(0, 0).Get(), 0), MF_E_INVALIDMEDIATYPE);
    // Opus is not among the four subtypes offered at first, yet it is accepted, and from then on
    // it is the only output on offer.
    Connect(delay.Get(), MakeOpusType(4));
    EXPECT_EQ(ListSubtypes(delay.Get(), &IMFTransform::GetOutputAvailableType),
              std::vector{MFAudioFormat_Opus});
}

TEST(AudioDelay, MovesTimesAndMarksOneSampleAfterEachChange) {
    const auto delay = MakeCom<AudioDelayMFT>();
    Connect(delay.Get(), MakeAudioType(MFAudioFormat_PCM, 16, 2));
    // Each step builds on the one before. A delay of 0 at the start is no change and gets no mark,
    // nor does repeating 50. A sample without a time stays without one. Switching off marks a
    // sample, and so does a new delay while off, though the time stays at 100. At -300, time 100
    // becomes -200: times may go below zero.
    const struct {
        bool enabled;
        int64_t delayHns;
        std::optional<int64_t> timeHns, wantedHns;
        UINT32 isMarked;
    } steps[] = {
        {true, 0, 100, 100, 0},     {true, 50, 100, 150, 1},  {true, 50, 200, 250, 0},
        {true, 50, {}, {}, 0},      {false, 50, 100, 100, 1}, {false, -300, 100, 100, 1},
        {true, -300, 100, -200, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        delay->SetEnabled(step.enabled);
        delay->SetDelay(step.delayHns);
        const TransformOutput output = Process(delay.Get(), MakeSample({1, 2, 3, 4}, step.timeHns));
        EXPECT_EQ(output.timeHns, step.wantedHns);
        EXPECT_EQ(ReadNumber(output.sample.Get(), MFSampleExtension_Discontinuity), step.isMarked);
    }
}

}  // namespace
}  // namespace Pelora::Testing
