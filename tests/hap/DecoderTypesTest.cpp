/*
 * Checks how the Hap decoder transform negotiates media types and which Media Foundation services
 * it offers. The tests drive it through a DecoderClient: an input type goes in, and the current
 * input type, the output types on offer and the sink show what became of it. An accepted Hap type
 * brings a sink, while a refused or cleared type must leave nothing of the earlier one. Order
 * matters in one place: enumerating the input types beyond the codecs changes which types the same
 * decoder accepts afterwards.
 */
#include "tests/hap/DecoderClient.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using Quen::HapFormat;
using Quen::VideoTransforms::HapDecoderMFT;

// Taking an array of five characters by reference makes the compiler refuse a code that is not
// four characters and a terminator.
constexpr GUID Standard(const char (&fourCc)[5]) {
    return MakeMediaSubtype(FourCc(fourCc));
}

// Subtypes of this family differ in their first field alone. The other fields must match too, so a
// subtype built with Standard is a different one even where the letters agree.
constexpr GUID Own(uint32_t code) {
    return {code, 0x767A, 0x494D, {0xB4, 0x78, 0xF2, 0x9D, 0x25, 0xDC, 0x90, 0x37}};
}

TEST(DecoderTypes, AcceptsTheSubtypesOfItsCodecsOnly) {
    const struct {
        GUID subtype;
        // Empty for a subtype that is no Hap format. The transform may still accept such a type,
        // as the two cases with an empty format and the default S_OK show.
        std::optional<HapFormat> format;
        HRESULT result = S_OK;
    } cases[] = {
        {Standard("Hap1"), HapFormat::Hap1},
        {Standard("hap5"), HapFormat::Hap5},
        {Standard("HAPY"), HapFormat::HapY},
        {Own(0x4861704D), HapFormat::HapM},
        {Own(0x48617041), HapFormat::HapA},
        {Own(0x48617037), HapFormat::Hap7},
        {Standard("nclc"), {}},
        {Own(0x6E6C6331), {}},
        {Standard("HAP7"), {}, MF_E_INVALIDMEDIATYPE},
        {Own(0x48415031), {}, MF_E_INVALIDMEDIATYPE},
        {MFVideoFormat_NV12, {}, MF_E_INVALIDMEDIATYPE},
    };
    DecoderClient decoder;
    // The spelling of a code counts: "hap5" and "HAPY" are accepted in the standard family, while
    // "HAP7" is refused there although Hap7 is known under the other family. The result and the
    // format are checked apart, because acceptance alone does not make a type Hap.
    for (const auto& [subtype, format, result] : cases) {
        const ComPtr<IMFMediaType> type = MakeVideoType(subtype);
        EXPECT_EQ(decoder->SetInputType(0, type.Get(), MFT_SET_TYPE_TEST_ONLY), result) << subtype.Data1;
        EXPECT_EQ(HapDecoderMFT::GetHapFormat(type.Get()), format) << subtype.Data1;
    }
    // Every call above carried MFT_SET_TYPE_TEST_ONLY, which asks for a verdict without setting
    // the type, so no accepted case may have made a sink.
    EXPECT_FALSE(decoder->GetSink());
}

TEST(DecoderTypes, AHapTypeBringsASinkAndPlaceholderOutput) {
    DecoderClient decoder;
    // Neither side is a multiple of four, so the sink has to report the picture's own size and not
    // one rounded up to whole 4x4 blocks.
    ASSERT_EQ(decoder->SetInputType(0, MakeVideoType(Standard("HapY"), 37, 18).Get(), 0), S_OK);
    const auto sink = decoder->GetSink();
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->GetWidth(), 37);
    EXPECT_EQ(sink->GetHeight(), 18);
    EXPECT_EQ(sink->GetPixelAspectRatio(), 1.5f);

    ComPtr<IMFMediaType> type;
    ASSERT_EQ(decoder->GetOutputCurrentType(0, &type), S_OK);
    EXPECT_EQ(CheckSubtype(type.Get(), MFVideoFormat_ARGB32), S_OK);
    DWORD index = 0;
    for (const GUID& subtype : {MFVideoFormat_ARGB32, MFVideoFormat_RGB32}) {
        ASSERT_EQ(decoder->GetOutputAvailableType(0, index++, &type), S_OK);
        EXPECT_EQ(CheckSubtype(type.Get(), subtype), S_OK);
        // The high half of the attribute is the width and the low half the height. The output
        // stays at 4x4 whatever the input's size, here 37x18, because the real pictures travel
        // through the sink. At four bytes a pixel that gives the sample size of 4 * 4 * 4 = 64
        // bytes expected below.
        EXPECT_EQ(MFGetAttributeUINT64(type.Get(), MF_MT_FRAME_SIZE, 0), 4ull << 32 | 4);
        EXPECT_EQ(MFGetAttributeUINT64(type.Get(), MF_MT_FRAME_RATE, 0), 25ull << 32 | 1);
        EXPECT_EQ(ReadNumber(type.Get(), MF_MT_SAMPLE_SIZE), 64u);
        EXPECT_EQ(decoder->SetOutputType(0, type.Get(), 0), S_OK);
    }
    // The loop has left index at 2, one past the two output subtypes.
    EXPECT_EQ(decoder->GetOutputAvailableType(0, index, &type), MF_E_NO_MORE_TYPES);
    EXPECT_EQ(decoder->SetOutputType(0, MakeVideoType(MFVideoFormat_NV12).Get(), 0), MF_E_INVALIDMEDIATYPE);
}

TEST(DecoderTypes, AnUnusableTypeLeavesNeitherTypeNorSink) {
    const ComPtr<IMFMediaType> withoutAspectRatio = MakeVideoType(Standard("Hap1"));
    withoutAspectRatio->DeleteItem(MF_MT_PIXEL_ASPECT_RATIO);
    // The large sizes test the arithmetic. 65535x65535 rounds up to 16384x16384 blocks, which at
    // 16 bytes each make 2^32 bytes and would wrap to 0 in 32 bits. A null type is no error: it
    // clears the input type, so it succeeds and yet has to leave the same empty state as the
    // failures.
    const std::pair<ComPtr<IMFMediaType>, HRESULT> cases[] = {
        {withoutAspectRatio, MF_E_ATTRIBUTENOTFOUND},
        {MakeVideoType(Standard("HapY"), 65535, 65535), MF_E_INVALIDMEDIATYPE},
        {MakeVideoType(Standard("Hap1"), 0xFFFFFFFF, 4), MF_E_INVALIDMEDIATYPE},
        {MakeVideoType(Standard("Hap1"), 4, 0), MF_E_INVALIDMEDIATYPE},
        {MakeVideoType(Standard("nclc"), 32768, 32768), MF_E_INVALIDMEDIATYPE},
        {nullptr, S_OK},
    };
    DecoderClient decoder;
    for (const auto& [type, result] : cases) {
        // A good type goes in first, so that the checks below prove that the next call removed it
        // and its sink. On a fresh decoder they would hold without any clearing.
        ASSERT_EQ(decoder->SetInputType(0, MakeVideoType(Standard("Hap1")).Get(), 0), S_OK);
        EXPECT_EQ(decoder->SetInputType(0, type.Get(), 0), result);
        ComPtr<IMFMediaType> current;
        EXPECT_EQ(decoder->GetInputCurrentType(0, &current), MF_E_TRANSFORM_TYPE_NOT_SET);
        EXPECT_FALSE(decoder->GetSink());
    }
}

TEST(DecoderTypes, ReadingPastTheCodecsTurnsToPassThrough) {
    DecoderClient decoder;
    const ComPtr<IMFMediaType> nv12 = MakeVideoType(MFVideoFormat_NV12);
    ComPtr<IMFMediaType> type;
    // Indices 0 to 15 are the codecs' own subtypes. Trying them with the test flag leaves the
    // decoder without an input type for the steps that follow.
    for (DWORD index = 0; index < 16; ++index) {
        ASSERT_EQ(decoder->GetInputAvailableType(0, index, &type), S_OK);
        EXPECT_EQ(decoder->SetInputType(0, type.Get(), MFT_SET_TYPE_TEST_ONLY), S_OK) << index;
    }
    // This refusal has to come before index 16 is read. The same type is accepted further down,
    // and reading that index is what makes the difference.
    EXPECT_EQ(decoder->SetInputType(0, nv12.Get(), 0), MF_E_INVALIDMEDIATYPE);
    ASSERT_EQ(decoder->GetInputAvailableType(0, 16, &type), S_OK);
    // With a null value GetItem merely tells whether the attribute exists. The entry names no
    // subtype, which leaves the choice open to the caller.
    EXPECT_EQ(type->GetItem(MF_MT_SUBTYPE, nullptr), MF_E_ATTRIBUTENOTFOUND);
    EXPECT_EQ(decoder->GetInputAvailableType(0, 17, &type), MF_E_NO_MORE_TYPES);

    ASSERT_EQ(decoder->SetInputType(0, nv12.Get(), 0), S_OK);
    ASSERT_EQ(decoder->GetOutputAvailableType(0, 0, &type), S_OK);
    // Starting from FALSE makes the test fail if Compare fails and writes nothing. In pass-through
    // the single output type equals the input type in every attribute.
    BOOL isSame = FALSE;
    type->Compare(nv12.Get(), MF_ATTRIBUTES_MATCH_ALL_ITEMS, &isSame);
    EXPECT_TRUE(isSame);
    EXPECT_EQ(decoder->GetOutputAvailableType(0, 1, &type), MF_E_NO_MORE_TYPES);
    EXPECT_FALSE(decoder->GetSink());
    EXPECT_FALSE(decoder->GetDecoderPerformance(nullptr, nullptr, nullptr));
}

TEST(DecoderServices, AnswersForRatesAndQuality) {
    DecoderClient decoder;
    ComPtr<IMFRateSupport> rates;
    EXPECT_EQ(decoder->GetService(MF_SCRUBBING_SERVICE, IID_PPV_ARGS(&rates)), MF_E_UNSUPPORTED_SERVICE);
    ASSERT_EQ(decoder->GetService(MF_RATE_CONTROL_SERVICE, IID_PPV_ARGS(&rates)), S_OK);
    const std::pair<float, HRESULT> cases[] = {
        {0.0f, S_OK}, {4.0f, S_OK}, {4.5f, MF_E_UNSUPPORTED_RATE}, {-1.0f, MF_E_REVERSE_UNSUPPORTED}};
    // The limit of 4 is itself allowed, and standing still counts as a supported rate. A backward
    // rate gets an error of its own instead of the one for rates that are too fast.
    for (const auto& [rate, result] : cases) EXPECT_EQ(rates->IsRateSupported(FALSE, rate, nullptr), result);
    float fastest = 0;
    EXPECT_EQ(rates->GetFastestRate(MFRATE_FORWARD, FALSE, &fastest), S_OK);
    EXPECT_EQ(fastest, 4.0f);
    EXPECT_EQ(rates->GetSlowestRate(MFRATE_REVERSE, FALSE, nullptr), MF_E_REVERSE_UNSUPPORTED);

    // The quality interface is queried from the rate object, so one object has to answer for both.
    const auto quality = QueryAs<IMFQualityAdvise>(rates);
    MF_QUALITY_DROP_MODE mode = MF_DROP_MODE_NONE;
    EXPECT_EQ(quality->SetDropMode(MF_DROP_MODE_5), S_OK);
    // MF_NUM_DROP_MODES is the number of modes and so lies one past the last valid one. The
    // refused call must leave the mode set before it, which is why the mode read back is still
    // MF_DROP_MODE_5.
    EXPECT_EQ(quality->SetDropMode(MF_NUM_DROP_MODES), MF_E_NO_MORE_DROP_MODES);
    EXPECT_EQ(quality->GetDropMode(&mode), S_OK);
    EXPECT_EQ(mode, MF_DROP_MODE_5);
    EXPECT_EQ(quality->SetQualityLevel(MF_QUALITY_NORMAL_MINUS_1), MF_E_NO_MORE_QUALITY_LEVELS);
}

}  // namespace
}  // namespace Pelora::Testing
