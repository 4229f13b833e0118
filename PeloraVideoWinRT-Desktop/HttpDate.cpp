/*
 * Turns a date text into seconds by taking pieces off the front of a view. The day's name and the
 * character after it choose one of three readers, which fill a CivilTime from the fixed layout of
 * their form and demand that nothing follows it. Only then is the date checked against the
 * calendar and counted from 1970. A failure at any step gives no result.
 */
#include "PeloraVideoWinRT-Desktop/HttpDate.h"

#include <chrono>
#include <span>

namespace Pelora::WinRT {
namespace {

constexpr std::wstring_view kDayNames[] = {L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat", L"Sun"};
constexpr std::wstring_view kLongDayNames[] = {L"Monday", L"Tuesday",  L"Wednesday", L"Thursday",
                                               L"Friday", L"Saturday", L"Sunday"};
constexpr std::wstring_view kMonthNames[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                             L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

// The fields as the text states them, with the year already widened to four digits. The readers do
// not check the day against its month; CountSeconds does.
struct CivilTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool Take(std::wstring_view& text, std::wstring_view literal) {
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

// Exactly that many digits.
std::optional<int> TakeDigits(std::wstring_view& text, size_t count) {
    if (text.size() < count) return std::nullopt;
    int number = 0;
    for (const wchar_t digit : text.substr(0, count)) {
        if (digit < L'0' || digit > L'9') return std::nullopt;
        number = number * 10 + (digit - L'0');
    }
    text.remove_prefix(count);
    return number;
}

// The place of the name in the list, counted from 1; the names are case-sensitive.
std::optional<int> TakeName(std::wstring_view& text, std::span<const std::wstring_view> names) {
    // The first name that the text starts with wins, and a match is taken off the text; without
    // one the text stays whole.
    for (size_t index = 0; index < names.size(); ++index) {
        if (Take(text, names[index])) return static_cast<int>(index + 1);
    }
    return std::nullopt;
}

// "HH:MM:SS"; a second of 60 is a leap second.
bool TakeTimeOfDay(std::wstring_view& text, CivilTime& time) {
    const auto hour = TakeDigits(text, 2);
    if (!hour || !Take(text, L":")) return false;
    const auto minute = TakeDigits(text, 2);
    if (!minute || !Take(text, L":")) return false;
    const auto second = TakeDigits(text, 2);
    // The ranges are checked before the time is written, so a failure leaves it unchanged, though
    // the text may be partly taken.
    if (!second || *hour > 23 || *minute > 59 || *second > 60) return false;
    time.hour = *hour;
    time.minute = *minute;
    time.second = *second;
    return true;
}

int WidenYear(int twoDigits, int currentYear) {
    // Starts in the current century and moves by at most one. In 2024, 94 becomes 2094, which is
    // past 2074, and so 1994; 74 stays 2074 and 75 becomes 1975. In 2080, 10 becomes 2010, which
    // is not after 2030, and so 2110.
    int year = currentYear - currentYear % 100 + twoDigits;
    if (year > currentYear + 50) year -= 100;
    if (year <= currentYear - 50) year += 100;
    return year;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", after the name of the day.
std::optional<CivilTime> ReadPreferredForm(std::wstring_view text) {
    CivilTime time;
    // Each step runs only if the one before it gave a value, so the test of the year below covers
    // the day and the month too.
    const auto day = Take(text, L", ") ? TakeDigits(text, 2) : std::nullopt;
    const auto month = day && Take(text, L" ") ? TakeName(text, kMonthNames) : std::nullopt;
    const auto year = month && Take(text, L" ") ? TakeDigits(text, 4) : std::nullopt;
    if (!year || !Take(text, L" ") || !TakeTimeOfDay(text, time) || text != L" GMT") return std::nullopt;
    time.year = *year;
    time.month = *month;
    time.day = *day;
    return time;
}

// "Sunday, 06-Nov-94 08:49:37 GMT", after the name of the day.
std::optional<CivilTime> ReadObsoleteForm(std::wstring_view text, int currentYear) {
    CivilTime time;
    const auto day = Take(text, L", ") ? TakeDigits(text, 2) : std::nullopt;
    const auto month = day && Take(text, L"-") ? TakeName(text, kMonthNames) : std::nullopt;
    const auto year = month && Take(text, L"-") ? TakeDigits(text, 2) : std::nullopt;
    if (!year || !Take(text, L" ") || !TakeTimeOfDay(text, time) || text != L" GMT") return std::nullopt;
    time.year = WidenYear(*year, currentYear);
    time.month = *month;
    time.day = *day;
    return time;
}

// "Sun Nov  6 08:49:37 1994", after the name of the day: a day below 10 has a blank for its first digit.
std::optional<CivilTime> ReadCLibraryForm(std::wstring_view text) {
    CivilTime time;
    const auto month = Take(text, L" ") ? TakeName(text, kMonthNames) : std::nullopt;
    std::optional<int> day;
    // Two blanks must be tried first: one blank would match them as well, and the two-digit read
    // would then fail on the blank before the 6.
    if (month && Take(text, L"  ")) {
        day = TakeDigits(text, 1);
    } else if (month && Take(text, L" ")) {
        day = TakeDigits(text, 2);
    }
    if (!day || !Take(text, L" ") || !TakeTimeOfDay(text, time) || !Take(text, L" ")) return std::nullopt;
    const auto year = TakeDigits(text, 4);
    if (!year || !text.empty()) return std::nullopt;
    time.year = *year;
    time.month = *month;
    time.day = *day;
    return time;
}

std::optional<int64_t> CountSeconds(const CivilTime& time) {
    using namespace std::chrono;
    const year_month_day date{year(time.year), month(time.month), day(time.day)};
    // Refuses days such as 0 or 30 February, before the conversion to sys_days.
    if (!date.ok()) return std::nullopt;
    const seconds sinceMidnight = hours(time.hour) + minutes(time.minute) + seconds(time.second);
    // The example date is day 9075 and 08:49:37 is 31777 seconds, which gives 784111777. A second
    // of 60 counts as the first second of the next minute, and dates before 1970 come out
    // negative.
    return (sys_days(date).time_since_epoch() + sinceMidnight).count();
}

std::optional<CivilTime> ReadAnyForm(std::wstring_view text, int currentYear) {
    // Long names go first, because "Sunday" also starts with "Sun" and the short name would leave
    // "day" in the text.
    if (TakeName(text, kLongDayNames)) return ReadObsoleteForm(text, currentYear);
    if (!TakeName(text, kDayNames)) return std::nullopt;
    // After a short name, a comma marks the preferred form; the C library's form has a blank
    // there.
    return text.starts_with(L',') ? ReadPreferredForm(text) : ReadCLibraryForm(text);
}

}  // namespace

std::optional<int64_t> ParseHttpDate(std::wstring_view text, int currentYear) {
    const size_t start = text.find_first_not_of(L" \t");
    if (start == text.npos) return std::nullopt;
    // Blanks at the end must go, because the readers compare the text to its last character. A
    // character other than a blank exists here, so the last one is never before the start.
    text = text.substr(start, text.find_last_not_of(L" \t") - start + 1);
    const std::optional<CivilTime> time = ReadAnyForm(text, currentYear);
    return time ? CountSeconds(*time) : std::nullopt;
}

}  // namespace Pelora::WinRT
