#include "PeloraVideoWinRT-Desktop/HeaderText.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace WinRT;

TEST(HeaderText, SplitsLinesAtTheFirstColonWithoutTrimming) {
    EXPECT_EQ(SplitHeaderLines(L"X-A: 1\r\n\r\nno colon\nX-B:2:3\r:\nlast :"),
              (std::vector<HeaderLine>{{L"X-A", L" 1"}, {L"X-B", L"2:3"}, {L"", L""}, {L"last ", L""}}));
}

TEST(HeaderText, ReadsLengthsOf64Bits) {
    const std::pair<const wchar_t*, std::optional<int64_t>> cases[] = {{L"0", 0},
                                                                       {L" \t+12 bytes", 12},
                                                                       {L"5000000000", 5'000'000'000},
                                                                       {L"9223372036854775807", INT64_MAX},
                                                                       {L"9223372036854775808", {}},
                                                                       {L"-1", {}},
                                                                       {L"x1", {}},
                                                                       {L"", {}}};
    for (const auto& [text, length] : cases) EXPECT_EQ(ParseContentLength(text), length) << text;
}

TEST(HeaderText, ReadsOnlyWholeByteRangesWithinTheirFile) {
    const std::pair<const wchar_t*, std::optional<ByteRange>> cases[] = {
        {L"bytes 0-9/10", ByteRange{0, 9, 10}},
        {L" Bytes 5-5/6 ", ByteRange{5, 5, 6}},
        {L"bytes 4294967296-8589934591/9223372036854775807",
         ByteRange{4'294'967'296, 8'589'934'591, INT64_MAX}},
        {L"bytes 0-9/9223372036854775808", {}},
        {L"bytes 0-9/*", {}},
        {L"bytes */10", {}},
        {L"bytes 5-4/10", {}},
        {L"bytes 0-10/10", {}},
        {L"bytes 0-9/10x", {}},
        {L"bytes 0-9", {}},
        {L"items 0-9/10", {}},
        {L"bytes 0-9/18446744073709551616", {}},
        {L"", {}}};
    for (const auto& [text, range] : cases) EXPECT_EQ(ParseContentRange(text), range) << text;
}

TEST(HeaderText, ReadsTheLengthOfAnUnsatisfiedRange) {
    const std::pair<const wchar_t*, std::optional<uint64_t>> cases[] = {
        {L"bytes */10", 10},
        {L" bytes */0 ", 0},
        {L"bytes */9223372036854775807", INT64_MAX},
        {L"bytes */9223372036854775808", {}},
        {L"bytes 0-9/10", {}},
        {L"bytes */", {}},
        {L"bytes */10x", {}},
        {L"*/10", {}}};
    for (const auto& [text, length] : cases) EXPECT_EQ(ParseUnsatisfiedRange(text), length) << text;
}

TEST(HeaderText, TakesOnlyTheIdentityCodingAsTheFileItself) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"", true},      {L"identity", true},        {L" Identity , ", true},
        {L"gzip", false}, {L"identity, gzip", false}, {L"br", false}};
    for (const auto& [text, isIdentity] : cases) EXPECT_EQ(IsIdentityCoding(text), isIdentity) << text;
}

TEST(HeaderText, KnowsTheHeadersThatTheStreamManages) {
    for (const wchar_t* name :
         {L"Range", L"if-range", L"IF-MATCH", L"If-None-Match", L"If-Modified-Since", L"If-Unmodified-Since",
          L"host", L"Content-Length", L"Transfer-Encoding", L"Accept-Encoding", L" Connection "}) {
        EXPECT_TRUE(IsManagedHeaderName(name)) << name;
    }
    for (const wchar_t* name : {L"Authorization", L"X-Range", L"Ranges", L"Content-Type", L""}) {
        EXPECT_FALSE(IsManagedHeaderName(name)) << name;
    }
}

TEST(HeaderText, FindsTheByteUnitAmongTheRangeUnits) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"bytes", true}, {L" BYTES ", true}, {L"items, bytes", true}, {L"none", false}, {L"bytesx", false},
        {L"", false},     {L",", false}};
    for (const auto& [text, offers] : cases) EXPECT_EQ(OffersByteRanges(text), offers) << text;
}

}  // namespace
}  // namespace Pelora::Testing
