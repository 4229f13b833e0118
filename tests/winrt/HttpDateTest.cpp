#include "PeloraVideoWinRT-Desktop/HttpDate.h"

#include <gtest/gtest.h>

namespace Pelora::Testing {
namespace {

using namespace WinRT;

constexpr int kCurrentYear = 2026;
// 1994-11-06 08:49:37 UTC.
constexpr int64_t kInstant = 784'111'777;

TEST(HttpDate, ReadsEachOfTheThreeFormsAsTheSameInstant) {
    for (const wchar_t* text : {L"Sun, 06 Nov 1994 08:49:37 GMT", L"Sunday, 06-Nov-94 08:49:37 GMT",
                                L"Sun Nov  6 08:49:37 1994", L" Sun, 06 Nov 1994 08:49:37 GMT\t"}) {
        EXPECT_EQ(ParseHttpDate(text, kCurrentYear), kInstant) << text;
    }
}

TEST(HttpDate, ReadsCalendarEdgesAndRefusesWhatIsNoDate) {
    const std::pair<const wchar_t*, std::optional<int64_t>> cases[] = {
        {L"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {L"Thu, 29 Feb 2024 00:00:00 GMT", 1'709'164'800},
        {L"Sat, 31 Dec 2016 23:59:60 GMT", 1'483'228'800},
        {L"Tue, 29 Feb 2100 00:00:00 GMT", {}},
        {L"Sun, 31 Nov 1994 08:49:37 GMT", {}},
        {L"Sun, 00 Nov 1994 08:49:37 GMT", {}},
        {L"Sun, 06 Nov 1994 24:00:00 GMT", {}},
        {L"Sun, 06 Nov 1994 08:60:00 GMT", {}},
        {L"Sun, 6 Nov 1994 08:49:37 GMT", {}},
        {L"sun, 06 nov 1994 08:49:37 gmt", {}},
        {L"Sun, 06 Nov 1994 08:49:37 UTC", {}},
        {L"Sun, 06 Nov 1994 08:49:37 GMT x", {}},
        {L"Sun, 06 Nov 1994 08:49:37", {}},
        {L"Sun Nov 6 08:49:37 1994", {}},
        {L"Sun Nov  6 08:49:37 94", {}},
        {L"Sunday, 06-Nov-1994 08:49:37 GMT", {}},
        {L"784111777", {}},
        {L"", {}}};
    for (const auto& [text, instant] : cases) EXPECT_EQ(ParseHttpDate(text, kCurrentYear), instant) << text;
}

// A year of two digits is never taken for one more than 50 years ahead.
TEST(HttpDate, WidensTwoDigitsOfTheYearAroundTheCurrentOne) {
    const struct {
        const wchar_t* text;
        int currentYear;
        int year;
    } cases[] = {{L"Thursday, 01-Jan-76 00:00:00 GMT", 2026, 2076},
                 {L"Thursday, 01-Jan-77 00:00:00 GMT", 2026, 1977},
                 {L"Thursday, 01-Jan-26 00:00:00 GMT", 2026, 2026},
                 {L"Thursday, 01-Jan-30 00:00:00 GMT", 2090, 2130}};
    for (const auto& test : cases) {
        const std::wstring preferred = L"Thu, 01 Jan " + std::to_wstring(test.year) + L" 00:00:00 GMT";
        EXPECT_EQ(ParseHttpDate(test.text, test.currentYear), ParseHttpDate(preferred, test.currentYear))
            << test.text;
        EXPECT_TRUE(ParseHttpDate(test.text, test.currentYear)) << test.text;
    }
}

}  // namespace
}  // namespace Pelora::Testing
