// What all four transforms answer alike.

#include "PeloraVideoDesktop/transforms/AudioDelayMFT.h"
#include "PeloraVideoDesktop/transforms/AudioGrabberMFT.h"
#include "PeloraVideoDesktop/transforms/AudioTbeMFT.h"
#include "PeloraVideoDesktop/transforms/StripStereoMFT.h"
#include "tests/transforms/TransformDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace Pelora::Testing {
namespace {

// One transform, a type it accepts as input, and the stream information it has to report for that
// type.
struct Subject {
    const char* name;
    ComPtr<IMFTransform> transform;
    ComPtr<IMFMediaType> type;
    // Selects the expectations where the transforms differ. If true, the test pulls without
    // supplying an output sample, and a pull before any type is set has to answer with a stream
    // change instead of a request for input.
    bool isInPlace;
    DWORD inputFlags, inputSize, outputFlags, outputSize;
};

// Each call creates new transforms, so no test starts with a type or sample that another has left.
// The three audio subjects share one media type; 24 bits in two channels make a frame of 6 bytes,
// which is the input size expected of "capture" and the output size expected of "spatial".
std::vector<Subject> MakeSubjects() {
    const ComPtr<IMFMediaType> pcm = MakeAudioType(MFAudioFormat_PCM, 24, 2);
    return {{"strip", MakeCom<Quen::VideoTransforms::StripStereoMFT>(),
             MakeType(MFMediaType_Video, MFVideoFormat_NV12), true, 0x801, 0, 0x10B, 0},
            {"delay", MakeCom<Quen::AudioTransforms::AudioDelayMFT>(), pcm, true, 0x801, 0, 0x10B, 0},
            {"capture", MakeCom<Quen::AudioGrabberMFT>(48'000), pcm, false, 0x805, 6, 0x105, 4},
            {"spatial", MakeCom<Quen::AudioTbeMFT>(), pcm, false, 0, 0, 0x5, 6}};
}

TEST(TransformContract, DescribesItsStreams) {
    for (const Subject& subject : MakeSubjects()) {
        SCOPED_TRACE(subject.name);
        IMFTransform* transform = subject.transform.Get();
        // The sizes and flags in the table are those of a transform whose types are both set, so
        // this comes before the queries.
        Connect(transform, subject.type);
        EXPECT_EQ(QueryAs<IMFTransform>(transform).Get(), transform);
        EXPECT_FALSE(QueryAs<IMFShutdown>(transform));

        std::array<DWORD, 6> counts = {};
        EXPECT_EQ(transform->GetStreamLimits(&counts[0], &counts[1], &counts[2], &counts[3]), S_OK);
        EXPECT_EQ(transform->GetStreamCount(&counts[4], &counts[5]), S_OK);
        // Minimum and maximum for inputs and outputs, then the two current counts: all six have to
        // be 1, which means the number of streams is fixed.
        EXPECT_EQ(std::ranges::count(counts, 1u), 6);

        MFT_INPUT_STREAM_INFO input = {};
        MFT_OUTPUT_STREAM_INFO output = {};
        EXPECT_EQ(transform->GetInputStreamInfo(0, &input), S_OK);
        EXPECT_EQ(transform->GetOutputStreamInfo(0, &output), S_OK);
        EXPECT_EQ(std::tie(input.dwFlags, input.cbSize, output.dwFlags, output.cbSize),
                  std::tie(subject.inputFlags, subject.inputSize, subject.outputFlags, subject.outputSize));
    }
}

// A sample with time 700 is put in, a series of faulty calls follows, and the same sample has to
// come out afterwards. This shows that a refused call neither drops nor replaces what the
// transform holds.
TEST(TransformContract, RefusesBadCallsAndKeepsItsSample) {
    for (const Subject& subject : MakeSubjects()) {
        SCOPED_TRACE(subject.name);
        IMFTransform* t = subject.transform.Get();
        IMFMediaType* type = subject.type.Get();
        const ComPtr<IMFSample> sample = MakeSample(Bytes(12), 700);
        ComPtr<IMFMediaType> outType;
        MFT_INPUT_STREAM_INFO inputInfo;
        MFT_OUTPUT_DATA_BUFFER buffer = {};
        DWORD value = 0;

        EXPECT_EQ(t->GetInputCurrentType(0, &outType), MF_E_TRANSFORM_TYPE_NOT_SET);
        // A test-only call answers whether the type would do but must not store it, so input is
        // still refused and the current type still unset in the lines below.
        EXPECT_EQ(t->SetInputType(0, type, MFT_SET_TYPE_TEST_ONLY), S_OK);
        EXPECT_EQ(t->ProcessInput(0, sample.Get(), 0), MF_E_NOTACCEPTING);
        EXPECT_EQ(t->GetInputCurrentType(0, &outType), MF_E_TRANSFORM_TYPE_NOT_SET);
        EXPECT_EQ(Pull(t, 12).result,
                  subject.isInPlace ? MF_E_TRANSFORM_STREAM_CHANGE : MF_E_TRANSFORM_NEED_MORE_INPUT);
        Connect(t, subject.type);
        ASSERT_EQ(t->ProcessInput(0, sample.Get(), 0), S_OK);

        // The calls run while this table is initialized, from top to bottom, with the sample
        // already inside the transform. Several have two faults at once and so fix which one is
        // reported: GetInputCurrentType(1, nullptr) gives E_POINTER, not the bad stream number,
        // and SetInputType(1, type, 2) gives the stream number, not the bad flags.
        // GetOutputStreamInfo(1, nullptr) goes the other way and reports the stream.
        const std::pair<HRESULT, std::vector<HRESULT>> refusals[] = {
            {E_POINTER,
             {t->GetStreamLimits(&value, &value, &value, nullptr), t->GetStreamCount(nullptr, &value),
              t->GetInputStreamInfo(0, nullptr), t->GetOutputStreamInfo(0, nullptr),
              t->GetInputCurrentType(1, nullptr), t->GetInputStatus(1, nullptr), t->GetOutputStatus(nullptr),
              t->ProcessInput(1, nullptr, 1), t->ProcessOutput(0, 1, nullptr, &value),
              t->ProcessOutput(0, 1, &buffer, nullptr)}},
            {E_INVALIDARG,
             {t->GetInputAvailableType(1, 0, nullptr), t->SetInputType(0, type, 2),
              t->SetOutputType(0, nullptr, MFT_SET_TYPE_TEST_ONLY), t->ProcessInput(0, sample.Get(), 1),
              t->ProcessOutput(0, 2, &buffer, &value), t->ProcessOutput(2, 1, &buffer, &value)}},
            {MF_E_INVALIDSTREAMNUMBER,
             {t->GetInputStreamInfo(1, &inputInfo), t->GetOutputStreamInfo(1, nullptr),
              t->GetOutputAvailableType(1, 0, &outType), t->SetInputType(1, type, 2),
              t->GetOutputCurrentType(1, &outType), t->GetInputStatus(1, &value),
              t->ProcessInput(1, sample.Get(), 1)}},
            {MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING,
             {t->SetInputType(0, type, MFT_SET_TYPE_TEST_ONLY), t->SetOutputType(0, nullptr, 0)}},
            {MF_E_NOTACCEPTING, {t->ProcessInput(0, MakeSample(Bytes(6), 900).Get(), 0)}},
            {subject.isInPlace ? E_INVALIDARG : E_POINTER, {t->QueryInterface(IID_IUnknown, nullptr)}},
            {subject.isInPlace ? S_OK : E_NOTIMPL, {t->ProcessMessage(MFT_MESSAGE_SET_D3D_MANAGER, 0)}},
        };
        // Comparing whole rows makes a failure print all results of the row, so the position of
        // the odd one names the call.
        for (const auto& [wanted, results] : refusals)
            EXPECT_EQ(results, std::vector(results.size(), wanted));

        // Both flags start at 9, so a status call that writes nothing cannot pass for one that
        // reports 0.
        const auto status = [&] {
            std::pair<DWORD, DWORD> flags = {9, 9};
            t->GetInputStatus(0, &flags.first);
            t->GetOutputStatus(&flags.second);
            return flags;
        };
        EXPECT_EQ(status(), std::pair(0ul, DWORD{MFT_OUTPUT_STATUS_SAMPLE_READY}));
        // Time 700 tells the held sample from the refused one, which had 900.
        EXPECT_EQ(Pull(t, subject.isInPlace ? std::nullopt : std::optional(12)).timeHns, 700);
        EXPECT_EQ(status(), std::pair(DWORD{MFT_INPUT_STATUS_ACCEPT_DATA}, 0ul));
        EXPECT_EQ(Pull(t, 12).result, MF_E_TRANSFORM_NEED_MORE_INPUT);
        // Release returns the remaining count, and 1 is the test's own reference. The pulled
        // output was a temporary and is gone by now, so it cannot add to the count even where
        // output and input are the same object.
        sample->AddRef();
        EXPECT_EQ(sample->Release(), 1u) << "the transform has let go of its input";
    }
}

}  // namespace
}  // namespace Pelora::Testing
