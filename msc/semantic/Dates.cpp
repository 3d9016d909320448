/*
 * Finds the dates that begin at one position of a normalised request and resolves each against a
 * given today. FindDates builds a DateFinder per call, whose Run tries every recogniser in turn at
 * that position; each match goes through Emit, which appends a DateHit with the end of the phrase
 * and its date, plus a second hit ending after a time of day that follows. One position can
 * therefore yield several hits of different lengths, in recogniser order, with nothing
 * deduplicated. Dates never come from the clock here, only from the today passed in.
 */
#include "Dates.h"

#include <initializer_list>

#include "DateWords.h"
#include "NormalText.h"

namespace msc::semantic {

namespace {

using dates::kNone;
using dates::Reader;

// Matched verbatim, so only lower-case input matches these; an entry's index plus one is its
// weekday (Monday 1) or month.
const std::u32string_view kEnglishWeekdays[] = {U"monday", U"tuesday",  U"wednesday", U"thursday",
                                                U"friday", U"saturday", U"sunday"};
const std::u32string_view kEnglishMonths[] = {U"january",   U"february", U"march",    U"april",
                                              U"may",       U"june",     U"july",     U"august",
                                              U"september", U"october",  U"november", U"december"};
const std::u32string_view kEnglishMonthsShort[] = {U"jan", U"feb", U"mar", U"apr", U"may", U"jun",
                                                   U"jul", U"aug", U"sep", U"oct", U"nov", U"dec"};

class DateFinder {
  public:
    // hits is not owned; hits are appended to it and never cleared.
    DateFinder(std::u32string_view text, CivilDate today, std::vector<DateHit> *hits)
        : r_{text}, today_(today), hits_(hits) {}

    // Each recogniser runs whatever the others found; this order is the order the hits are
    // appended in.
    void Run(size_t pos) {
        Holiday(pos);
        RelativeDay(pos);
        DaysLater(pos);
        ChineseWeekday(pos);
        EnglishWeekday(pos);
        ChineseMonthDay(pos);
        EnglishMonthDay(pos);
    }

  private:
    // Records a date ending at `end`, and again after a time of day that follows it.
    void Emit(size_t end, CivilDate date) {
        // Recognisers pass their end unchecked and rely on this to drop failed matches, such as an
        // absent 后 in DaysLater.
        if (end == kNone)
            return;
        hits_->push_back({end, date});
        size_t more = TimeOfDay(end);
        // For 明天下午三点 the date ends after 明天 and again after 三点.
        if (more != kNone && more != end)
            hits_->push_back({more, date});
    }

    size_t Hour(size_t pos) const {
        int hour = 0;
        size_t end = r_.ChineseNumber(pos, &hour);
        // Hours run 0 to 24; 三点半, 八点一刻 and 八点十五分 end after their last word, 八点十五 after 十五, and 八点
        // alone after 点.
        if (end == kNone || hour > 24)
            return kNone;
        end = r_.Word(end, U"点");
        if (end == kNone)
            return kNone;
        size_t more = r_.AnyWord(end, {U"半", U"钟", U"一刻", U"三刻"});
        if (more != kNone)
            return more;
        int minute = 0;
        more = r_.ChineseNumber(end, &minute);
        if (more != kNone && minute < 60) {
            size_t fen = r_.Word(more, U"分");
            return fen != kNone ? fen : more;
        }
        return end;
    }

    size_t TimeOfDay(size_t pos) const {
        size_t end = r_.AnyWord(
            pos, {U"上午", U"下午", U"中午",    U"晚上",      U"早上",    U"傍晚",  U"凌晨",
                  U"早晨", U"夜里", U"夜间",    U"晚间",      U"白天",    U"一早",  U"早",
                  U"晚",   U"夜",   U"morning", U"afternoon", U"evening", U"night", U"noon"});
        // Failing a plain time word, "in the" followed by morning, afternoon or evening is tried.
        if (end == kNone) {
            size_t in = r_.Word(r_.Word(pos, U"in"), U"the");
            end = r_.AnyWord(in, {U"morning", U"afternoon", U"evening"});
        }
        // An hour is read after the time word if there was one, else right after the date, as in
        // 明天三点; when found it ends the time.
        size_t hour = Hour(end != kNone ? end : pos);
        if (hour != kNone)
            return hour;
        // English clock times need "at", an hour 1 to 12 and a suffix, so "at 5 pm" counts while
        // "at 5" does not; this is tried from pos, not after a time word.
        size_t at = r_.Word(pos, U"at");
        int h = 0;
        size_t num = r_.EnglishNumber(at, &h);
        if (at != kNone && num != kNone && h >= 1 && h <= 12) {
            size_t suffix = r_.AnyWord(num, {U"am", U"pm", U"oclock", U"o clock"});
            if (suffix != kNone)
                return suffix;
        }
        return end;
    }

    // Holidays on a fixed day of the year, the next one from today on. (Those of the lunar
    // calendar, 春节 or 中秋, need a calendar this reader does not have.)
    void Holiday(size_t pos) {
        struct Day {
            std::u32string_view text;
            int month, day;
        };
        // Entries overlap (国庆 and 国庆节, 五一 and 五一劳动节); each one that matches emits its own hit, so
        // both lengths are recorded.
        static const Day kDays[] = {{U"元旦", 1, 1},           {U"情人节", 2, 14},
                                    {U"妇女节", 3, 8},         {U"三八节", 3, 8},
                                    {U"植树节", 3, 12},        {U"愚人节", 4, 1},
                                    {U"劳动节", 5, 1},         {U"五一", 5, 1},
                                    {U"五一劳动节", 5, 1},     {U"青年节", 5, 4},
                                    {U"儿童节", 6, 1},         {U"六一", 6, 1},
                                    {U"六一儿童节", 6, 1},     {U"建党节", 7, 1},
                                    {U"建军节", 8, 1},         {U"教师节", 9, 10},
                                    {U"国庆", 10, 1},          {U"国庆节", 10, 1},
                                    {U"十一", 10, 1},          {U"万圣节", 10, 31},
                                    {U"光棍节", 11, 11},       {U"双十一", 11, 11},
                                    {U"平安夜", 12, 24},       {U"圣诞", 12, 25},
                                    {U"圣诞节", 12, 25},       {U"new years day", 1, 1},
                                    {U"new year", 1, 1},       {U"valentines day", 2, 14},
                                    {U"may day", 5, 1},        {U"national day", 10, 1},
                                    {U"halloween", 10, 31},    {U"christmas eve", 12, 24},
                                    {U"christmas", 12, 25},    {U"christmas day", 12, 25},
                                    {U"new years eve", 12, 31}};
        for (const Day &d : kDays) {
            size_t end = r_.Word(pos, d.text);
            if (end == kNone)
                continue;
            // 十一 before 月 or 号 is a number (十一月, 十一号), read below.
            if (d.text == U"十一" && end < r_.text.size() &&
                (r_.text[end] == U'月' || r_.text[end] == U'号' || r_.text[end] == U'日' ||
                 r_.text[end] == U'点'))
                continue;
            // A trailing 那天, 当天, 假期 or 期间 extends the phrase; the date stays that of the holiday.
            size_t more = r_.AnyWord(end, {U"那天", U"当天", U"假期", U"期间"});
            bool ok = false;
            // The holiday of this year if today is not past it, else of next year: with today
            // after December 25, 圣诞 gives December 25 of next year.
            CivilDate date = NextMonthDay(d.month, d.day, &ok);
            if (ok)
                Emit(more != kNone ? more : end, date);
        }
    }

    void RelativeDay(size_t pos) {
        struct Word {
            std::u32string_view text;
            int offset;
        };
        // Every entry is tried, so 今儿个 emits at the end of 今儿 and again at the end of 今儿个; 今晚, 明早
        // and 明晚 give only the day, and the time of day in them is not read.
        static const Word kWords[] = {{U"今天", 0},
                                      {U"今日", 0},
                                      {U"今儿", 0},
                                      {U"今儿个", 0},
                                      {U"今晚", 0},
                                      {U"明天", 1},
                                      {U"明日", 1},
                                      {U"明儿", 1},
                                      {U"明儿个", 1},
                                      {U"明早", 1},
                                      {U"明晚", 1},
                                      {U"后天", 2},
                                      {U"后日", 2},
                                      {U"大后天", 3},
                                      {U"大后日", 3},
                                      {U"昨天", -1},
                                      {U"today", 0},
                                      {U"tonight", 0},
                                      {U"tomorrow", 1},
                                      {U"tmrw", 1},
                                      {U"day after tomorrow", 2},
                                      {U"the day after tomorrow", 2},
                                      {U"yesterday", -1}};
        for (const Word &w : kWords)
            Emit(r_.Word(pos, w.text), AddDays(today_, w.offset));
    }

    void DaysLater(size_t pos) {
        int n = 0;
        // 三天后, 3天以后, 过两天
        size_t guo = r_.Word(pos, U"过");
        // With 过 the phrase is complete after 天 (过两天); without it 天 must be followed by 后, 以后 or
        // 之后 (三天后). Counts run 1 to 366.
        size_t num = r_.ChineseNumber(guo != kNone ? guo : pos, &n);
        size_t tian = r_.Word(num, U"天");
        if (tian != kNone && n > 0 && n <= 366) {
            if (guo != kNone)
                Emit(tian, AddDays(today_, n));
            else
                Emit(r_.AnyWord(tian, {U"后", U"以后", U"之后"}), AddDays(today_, n));
        }
        // in 3 days, 3 days from now, 3 days later
        size_t in = r_.Word(pos, U"in");
        // The English form mirrors it: "in 3 days" ends after days, while "3 days" needs "from
        // now" or "later"; number words such as "three" are read too.
        num = r_.EnglishNumber(in != kNone ? in : pos, &n);
        size_t days = r_.AnyWord(num, {U"days", U"day"});
        if (days != kNone && n > 0 && n <= 366) {
            if (in != kNone)
                Emit(days, AddDays(today_, n));
            else
                Emit(r_.AnyWord(days, {U"from now", U"later"}), AddDays(today_, n));
        }
    }

    // Day `weekday` (1..7) of the week `weeks` after this one.
    CivilDate OfWeek(int weekday, int weeks) const {
        // Weekdays run Monday 1 to Sunday 7; on a Wednesday, OfWeek(5, 1) adds 5 - 3 + 7 = 9 days
        // and OfWeek(1, 0) goes two days back, so the result may lie before today.
        return AddDays(today_, weekday - Weekday(today_) + 7 * weeks);
    }

    // The next `weekday` from today on.
    CivilDate Coming(int weekday) const {
        // Zero days when today is that weekday: on a Wednesday Coming(3) is today and Coming(1) is
        // 5 days on.
        return AddDays(today_, (weekday - Weekday(today_) + 7) % 7);
    }

    void ChineseWeekday(size_t pos) {
        // prefix: 0 none, 1 this week, 2 next week, 3 the week after
        struct Prefix {
            std::u32string_view text;
            int weeks;
        };
        // weeks -1 marks the bare form, which resolves forward from today; the others name a week
        // counted from the current one.
        static const Prefix kPrefixes[] = {
            {U"", -1},    {U"这", 0},     {U"这个", 0}, {U"本", 0},   {U"下", 1},
            {U"下个", 1}, {U"下一个", 1}, {U"下一", 1}, {U"下下", 2}, {U"下下个", 2}};
        for (const Prefix &p : kPrefixes) {
            size_t at = p.text.empty() ? pos : r_.Word(pos, p.text);
            // A prefix that fails leaves `at` at kNone, so the week word and everything after it
            // fail too.
            size_t week = r_.AnyWord(at, {U"周", U"星期", U"礼拜"});
            if (week == kNone)
                continue;
            static const std::u32string_view kDays[] = {U"一", U"二", U"三", U"四", U"五", U"六",
                                                        U"日", U"天", U"末", U"1",  U"2",  U"3",
                                                        U"4",  U"5",  U"6",  U"7"};
            // Parallel to kDays: 日 and 天 give Sunday, 末 gives Saturday, ASCII 1 to 7 their own
            // days. Every entry is one character, so the first match is the only one.
            static const int kDayNumbers[] = {1, 2, 3, 4, 5, 6, 7, 7, 6, 1, 2, 3, 4, 5, 6, 7};
            int index = -1;
            size_t end = kNone;
            for (int k = 0; k < 16; ++k) {
                // An ASCII digit followed by another digit is refused, so 周12 gives no weekday.
                if (week < r_.text.size() && r_.text.substr(week, kDays[k].size()) == kDays[k] &&
                    !(k >= 9 && week + 1 < r_.text.size() && IsAsciiDigit(r_.text[week + 1]))) {
                    index = k;
                    end = week + kDays[k].size();
                    break;
                }
            }
            if (index < 0) {
                // 下周 alone: the Monday of next week.
                if (p.weeks >= 1)
                    Emit(week, OfWeek(1, p.weeks));
                continue;
            }
            const int weekday = kDayNumbers[index];
            // A bare 周五 is the coming Friday, today included; a bare 周末 is Saturday of the current
            // week; with a prefix the day is taken from the named week even if it has passed.
            if (p.weeks < 0)
                Emit(end, index == 8 ? OfWeek(6, 0) : Coming(weekday));
            else
                Emit(end, OfWeek(weekday, p.weeks));
        }
    }

    void EnglishWeekday(size_t pos) {
        int weeks = -1;
        size_t at = pos;
        size_t end = kNone;
        // AnyWord prefers "this coming" over "this", and both give the current week; "coming" and
        // "upcoming" mean the next such day from today, "next" the following week.
        if ((end = r_.AnyWord(pos, {U"this", U"this coming"})) != kNone) {
            weeks = 0;
            at = end;
        } else if ((end = r_.AnyWord(pos, {U"coming", U"the coming", U"upcoming"})) != kNone) {
            weeks = -1;
            at = end;
        } else if ((end = r_.Word(pos, U"next")) != kNone) {
            weeks = 1;
            at = end;
        }
        int index = -1;
        size_t day = r_.AnyWord(
            at,
            {kEnglishWeekdays[0], kEnglishWeekdays[1], kEnglishWeekdays[2], kEnglishWeekdays[3],
             kEnglishWeekdays[4], kEnglishWeekdays[5], kEnglishWeekdays[6]},
            &index);
        if (day != kNone) {
            Emit(day, weeks < 0 ? Coming(index + 1) : OfWeek(index + 1, weeks));
            return;
        }
        // A weekend resolves to its Saturday; "week" alone counts only after "next", giving next
        // week's Monday, while "this week" gives nothing.
        if ((day = r_.Word(at, U"weekend")) != kNone)
            Emit(day, OfWeek(6, weeks < 0 ? 0 : weeks));
        else if (weeks == 1 && (day = r_.Word(at, U"week")) != kNone)
            Emit(day, OfWeek(1, 1));
    }

    // The next month/day from today on.
    CivilDate NextMonthDay(int month, int day, bool *ok) const {
        // Tries this year and the next four for the first valid date on or after today, so 2-29
        // waits for a leap year and an impossible day such as 2-30 sets *ok false.
        for (int year = today_.year; year <= today_.year + 4; ++year) {
            if (!IsValidDate(year, month, day))
                continue;
            CivilDate date{year, month, day};
            if (DaysFromCivil(date) >= DaysFromCivil(today_)) {
                *ok = true;
                return date;
            }
        }
        *ok = false;
        return {};
    }

    // The next day of the month from today on.
    CivilDate NextDayOfMonth(int day, int monthsAhead, bool *ok) const {
        int year = today_.year, month = today_.month;
        // Walks up to 13 months from the current one: with today the 20th, a 5th resolves to next
        // month, and 31 skips months that lack it; monthsAhead 1 skips the current month.
        for (int k = 0; k < 13; ++k) {
            if (k >= monthsAhead && IsValidDate(year, month, day) &&
                (monthsAhead > 0 || day >= today_.day || k > 0)) {
                *ok = true;
                return {year, month, day};
            }
            if (++month > 12)
                month = 1, ++year;
        }
        *ok = false;
        return {};
    }

    void ChineseMonthDay(size_t pos) {
        // [NNNN年|明年|今年] N月 N[日|号]
        int year = 0;
        size_t at = pos;
        int number = 0;
        // A number with 年 counts as a year only from 1900 to 2200; otherwise 今年 or 明年, told apart
        // by their first character.
        size_t yearEnd = r_.Word(r_.ChineseNumber(pos, &number), U"年");
        if (yearEnd != kNone && number >= 1900 && number <= 2200) {
            year = number;
            at = yearEnd;
        } else if ((yearEnd = r_.AnyWord(pos, {U"今年", U"明年"})) != kNone) {
            year = today_.year + (r_.text[pos] == U'明' ? 1 : 0);
            at = yearEnd;
        }
        int month = 0, day = 0;
        // A month 1 to 12 and a day number are needed; 日 or 号 after the day is optional, so 三月五
        // ends after 五, and 三月 alone gives nothing.
        size_t monthEnd = r_.Word(r_.ChineseNumber(at, &month), U"月");
        if (monthEnd != kNone && month >= 1 && month <= 12) {
            size_t dayNum = r_.ChineseNumber(monthEnd, &day);
            if (dayNum == kNone)
                return;
            size_t end = r_.AnyWord(dayNum, {U"日", U"号"});
            if (end == kNone)
                end = dayNum;
            bool ok = false;
            // An explicit year is taken as written, even if past, and only checked for validity;
            // without one the next such month and day is chosen.
            CivilDate date = year ? CivilDate{year, month, day} : NextMonthDay(month, day, &ok);
            if (year)
                ok = IsValidDate(year, month, day);
            if (ok)
                Emit(end, date);
            return;
        }
        if (year)
            return;
        // [下个月|下月|这个月|本月] N号
        int monthsAhead = 0;
        size_t prefix = r_.AnyWord(pos, {U"下个月", U"下月"});
        if (prefix != kNone) {
            monthsAhead = 1;
            at = prefix;
        } else if ((prefix = r_.AnyWord(pos, {U"这个月", U"本月"})) != kNone) {
            at = prefix;
        }
        // Here 号 or 日 is required and the day must be 1 to 31; 这个月 and 本月 resolve like a bare 5号,
        // while 下个月 forces the next month.
        size_t dayNum = r_.ChineseNumber(at, &day);
        size_t end = r_.AnyWord(dayNum, {U"号", U"日"});
        if (end == kNone || day < 1 || day > 31)
            return;
        bool ok = false;
        CivilDate date = NextDayOfMonth(day, monthsAhead, &ok);
        if (ok)
            Emit(end, date);
    }

    size_t EnglishMonth(size_t pos, int *month) const {
        int index = -1;
        size_t end = r_.AnyWord(
            pos,
            {kEnglishMonths[0], kEnglishMonths[1], kEnglishMonths[2], kEnglishMonths[3],
             kEnglishMonths[4], kEnglishMonths[5], kEnglishMonths[6], kEnglishMonths[7],
             kEnglishMonths[8], kEnglishMonths[9], kEnglishMonths[10], kEnglishMonths[11]},
            &index);
        // Short names are tried only when no full name matched; the list skips "may", already a
        // full name, and adds "sept", so kShortMonth turns the list index back into a month: index
        // 8 ("sept") gives 9.
        if (end == kNone)
            end = r_.AnyWord(
                pos,
                {kEnglishMonthsShort[0], kEnglishMonthsShort[1], kEnglishMonthsShort[2],
                 kEnglishMonthsShort[3], kEnglishMonthsShort[5], kEnglishMonthsShort[6],
                 kEnglishMonthsShort[7], kEnglishMonthsShort[8], U"sept", kEnglishMonthsShort[9],
                 kEnglishMonthsShort[10], kEnglishMonthsShort[11]},
                &index);
        else {
            *month = index + 1;
            return end;
        }
        if (end == kNone)
            return kNone;
        static const int kShortMonth[] = {1, 2, 3, 4, 6, 7, 8, 9, 9, 10, 11, 12};
        *month = kShortMonth[index];
        return end;
    }

    void EnglishMonthDay(size_t pos) {
        int month = 0, day = 0;
        bool ok = false;
        // march 5, march 5th, march the fifth
        size_t monthEnd = EnglishMonth(pos, &month);
        if (monthEnd != kNone) {
            size_t the = r_.Word(monthEnd, U"the");
            // Once a month name has matched, a missing day ends the search and the day-first forms
            // are not tried; the day's range is left to NextMonthDay.
            size_t end = r_.EnglishNumber(the != kNone ? the : monthEnd, &day);
            if (end != kNone) {
                CivilDate date = NextMonthDay(month, day, &ok);
                if (ok)
                    Emit(end, date);
            }
            return;
        }
        // [the] 5th [of march]
        size_t the = r_.Word(pos, U"the");
        size_t num = r_.EnglishNumber(the != kNone ? the : pos, &day);
        if (num == kNone || day < 1 || day > 31)
            return;
        size_t of = r_.Word(num, U"of");
        // "of" is optional, so "5th march" and "the 5th of march" both end after the month.
        monthEnd = EnglishMonth(of != kNone ? of : num, &month);
        if (monthEnd != kNone) {
            CivilDate date = NextMonthDay(month, day, &ok);
            if (ok)
                Emit(monthEnd, date);
            return;
        }
        // "the fifth" alone: a day of the month, only with "the" and an ordinal.
        if (the == kNone)
            return;
        // The text from after "the" to the number's end, such as " fifth"; it must hold an ordinal
        // ending, so "the 5th" reads as a day of this or a later month while "the 5" and "the
        // twenty one" do not.
        const std::u32string_view word = r_.text.substr(the, num - the);
        if (word.find(U"th") == std::u32string_view::npos &&
            word.find(U"st") == std::u32string_view::npos &&
            word.find(U"nd") == std::u32string_view::npos &&
            word.find(U"rd") == std::u32string_view::npos)
            return;
        CivilDate date = NextDayOfMonth(day, 0, &ok);
        if (ok)
            Emit(num, date);
    }

    Reader r_;
    CivilDate today_;
    std::vector<DateHit> *hits_;
};

}  // namespace

void FindDates(std::u32string_view text, size_t pos, CivilDate today, std::vector<DateHit> *hits) {
    // A start at or past the end yields no hits, which also keeps the first read inside the text.
    if (pos >= text.size())
        return;
    DateFinder(text, today, hits).Run(pos);
}

}  // namespace msc::semantic
