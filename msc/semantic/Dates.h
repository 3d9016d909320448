// Dates: the date expressions of spoken requests ("明天", "下周五", "3月5号", "三天后", "tomorrow",
// "next friday", "march fifth") read as calendar dates relative to today. The slot type `date` of
// the grammar; the value is "YYYY-MM-DD".
//
// Conventions: a weekday alone (周五, friday) is the next one from today on, today included;
// 这周五 / this friday is the Friday of this week (weeks begin on Monday), 下周五 / next friday
// the Friday of the week after, 下下周五 the one after that; a month and day without a year is
// the next one from today on (this year or the next), a day of the month alone (5号, the fifth)
// likewise this month or the next; 周末 / weekend is the Saturday of this week. A time of day
// after the date (明天下午, 明天下午三点, tomorrow morning) belongs to the expression.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace msc::semantic {

struct CivilDate {
    int year = 1970, month = 1, day = 1;
    bool operator==(const CivilDate &) const = default;
};

// Days since 1970-01-01 and back (proleptic Gregorian calendar).
long DaysFromCivil(CivilDate date);
CivilDate CivilFromDays(long days);
// 1 Monday ... 7 Sunday.
int Weekday(CivilDate date);
std::string FormatDate(CivilDate date);  // "2017-03-05"
// The local date of the machine now.
CivilDate LocalToday();

int DaysInMonth(int year, int month);
// Whether year-month-day is a day of the calendar.
bool IsValidDate(int year, int month, int day);
CivilDate AddDays(CivilDate date, long days);

struct DateHit {
    size_t end;
    CivilDate date;
};

// Appends every date expression that starts at `pos` of the normalised `text`.
void FindDates(std::u32string_view text, size_t pos, CivilDate today, std::vector<DateHit> *hits);

}  // namespace msc::semantic
