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

}  // namespace
}  // namespace Pelora::Testing
