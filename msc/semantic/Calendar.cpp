/*
 * Converts between calendar dates and signed day counts from the Unix epoch, and builds weekday,
 * text form, local today, month length, validity and day addition on those counts. AddDays and
 * Weekday go through DaysFromCivil, so every shift is plain integer arithmetic and crosses month
 * and year ends without special cases.
 */
#include "Dates.h"

#include <cstdio>
#include <ctime>

namespace msc::semantic {

// Days from civil and back: the algorithms of H. Hinnant's "chrono-compatible low-level date
// algorithms", valid for every date this code meets.
long DaysFromCivil(CivilDate date) {
    // Counting years from March puts the leap day last, so the month lengths before it never vary;
    // the epoch traces to y 1969, doy 306, doe 135080 and 4 * 146097 + 135080 - 719468 = 0.
    const long y = date.year - (date.month <= 2);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

int Weekday(CivilDate date) {
    const long days = DaysFromCivil(date);  // 1970-01-01 was a Thursday
    // Day 0 gives (0 + 7 + 3) % 7 + 1 = 4 and day -1 gives 3; the added 7 lifts a negative
    // remainder, so Monday is 1 and Sunday 7.
    return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

std::string FormatDate(CivilDate date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

CivilDate LocalToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

CivilDate AddDays(CivilDate date, long days) {
    return CivilFromDays(DaysFromCivil(date) + days);
}

}  // namespace msc::semantic
