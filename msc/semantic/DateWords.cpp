/*
 * Reads words and numbers from a normalised UTF-32 request for the date finder. Every step takes a
 * start position and returns the end of what it read or kNone, and also fails when handed kNone,
 * so callers chain steps such as Word(Word(pos, "in"), "the") and test only the last result.
 * Numbers come back through an out parameter that is written only when the step succeeds.
 */
#include "DateWords.h"

#include "NormalText.h"

namespace msc::semantic::dates {

// The end of `word` at `pos` (after one blank before it, for English), or kNone.
size_t Reader::Word(size_t pos, std::u32string_view word) const {
    if (pos == kNone)
        return kNone;
    // English words follow one blank in the normalised text, so a word starting with an ASCII
    // character may skip it; Chinese words, which stand without blanks, never do.
    if (pos < text.size() && text[pos] == U' ' && !word.empty() && word[0] < 0x80)
        ++pos;
    if (text.substr(pos, word.size()) != word)
        return kNone;
    const size_t end = pos + word.size();
    // ASCII edges must not run on into more letters or digits: "mar" is refused inside "march" and
    // "5" inside "15"; edges of Chinese words are not checked.
    if (IsAsciiAlnum(word.back()) && end < text.size() && IsAsciiAlnum(text[end]))
        return kNone;
    if (IsAsciiAlnum(word.front()) && pos > 0 && IsAsciiAlnum(text[pos - 1]))
        return kNone;
    return end;
}

// The longest of `words` at `pos`; sets *index.
size_t Reader::AnyWord(size_t pos, std::initializer_list<std::u32string_view> words,
                       int *index) const {
    size_t best = kNone;
    int i = 0;
    for (std::u32string_view w : words) {
        const size_t end = Word(pos, w);
        // Ties keep the earlier word; *index is written only on an improvement, so it stays
        // untouched when nothing matches.
        if (end != kNone && (best == kNone || end > best)) {
            best = end;
            if (index)
                *index = i;
        }
        ++i;
    }
    return best;
}

namespace {
// A number of at most `most` ASCII digits at `pos` (refused when more follow); sets *value.
size_t Digits(std::u32string_view text, size_t pos, size_t most, int *value) {
    int v = 0;
    size_t i = pos;
    // A run longer than `most` is refused rather than cut: with most 4, "12345" fails and *value
    // keeps its old value.
    while (i < text.size() && IsAsciiDigit(text[i]) && i - pos < most)
        v = v * 10 + static_cast<int>(text[i++] - U'0');
    if (i < text.size() && IsAsciiDigit(text[i]))
        return kNone;
    *value = v;
    return i;
}
}  // namespace

// A number written with digits or Chinese numerals (一 to 九十九, 两, and digit by digit for
// years: 二〇一七). Sets *value.
size_t Reader::ChineseNumber(size_t pos, int *value) const {
    if (pos == kNone || pos >= text.size())
        return kNone;
    if (IsAsciiDigit(text[pos]))
        return Digits(text, pos, 4, value);
    auto digit = [](char32_t c) -> int {
        switch (c) {
            case U'零':
            case U'〇':
                return 0;
            case U'一':
                return 1;
            case U'二':
            case U'两':
                return 2;
            case U'三':
                return 3;
            case U'四':
                return 4;
            case U'五':
                return 5;
            case U'六':
                return 6;
            case U'七':
                return 7;
            case U'八':
                return 8;
            case U'九':
                return 9;
            default:
                return -1;
        }
    };
    size_t i = pos;
    int tens = -1;
    if (text[i] == U'十') {
        tens = 1;
        ++i;
    } else if (digit(text[i]) >= 0) {
        // A run of digits: 二〇一七 is a year, 五 a number.
        size_t j = i;
        int v = 0;
        while (j < text.size() && digit(text[j]) >= 0 && j - i < 4)
            v = v * 10 + digit(text[j++]);
        // Two or more numerals in a row read digit by digit, so 二〇一七 gives 2017; a single numeral
        // followed by 十 is a tens digit instead.
        if (j - i >= 2 && (j >= text.size() || text[j] != U'十')) {
            *value = v;
            return j;
        }
        // For 二十三, one numeral then 十 sets tens to 2 and moves past 十; the unit 三 read below makes
        // 23.
        if (j < text.size() && text[j] == U'十' && j - i == 1) {
            tens = digit(text[i]);
            i = j + 1;
        } else {
            *value = digit(text[i]);
            return i + 1;
        }
    } else {
        return kNone;
    }
    // 十 alone gives 10, 十五 15 and 三十 30; 零 after 十 adds nothing, since only units above 0 are
    // taken.
    int v = tens * 10;
    if (i < text.size() && digit(text[i]) > 0)
        v += digit(text[i++]);
    *value = v;
    return i;
}

// A day number in English: 5, 5th, five, fifth, twenty first, twenty-one (written with a
// blank once normalised).
size_t Reader::EnglishNumber(size_t pos, int *value) const {
    if (pos == kNone)
        return kNone;
    size_t p = pos;
    if (p < text.size() && text[p] == U' ')
        ++p;
    if (p < text.size() && IsAsciiDigit(text[p])) {
        int v = 0;
        const size_t i = Digits(text, p, 2, &v);
        if (i == kNone)
            return kNone;
        // Any of st, nd, rd, th may follow the digits; a letter or digit still after that refuses
        // the number, so "5pm" is not read.
        size_t end = i;
        for (std::u32string_view suffix : {U"st", U"nd", U"rd", U"th"})
            if (text.substr(i, 2) == suffix)
                end = i + 2;
        if (end < text.size() && IsAsciiAlnum(text[end]))
            return kNone;
        *value = v;
        return end;
    }
    static const std::u32string_view kUnits[] = {
        U"one",     U"two",     U"three",     U"four",     U"five",    U"six",      U"seven",
        U"eight",   U"nine",    U"ten",       U"eleven",   U"twelve",  U"thirteen", U"fourteen",
        U"fifteen", U"sixteen", U"seventeen", U"eighteen", U"nineteen"};
    static const std::u32string_view kOrdinals[] = {
        U"first",     U"second",      U"third",      U"fourth",     U"fifth",
        U"sixth",     U"seventh",     U"eighth",     U"ninth",      U"tenth",
        U"eleventh",  U"twelfth",     U"thirteenth", U"fourteenth", U"fifteenth",
        U"sixteenth", U"seventeenth", U"eighteenth", U"nineteenth"};
    // Tries every unit and ordinal and keeps the longest end, returning k + 1 for entry k, so
    // "third" and "three" both give 3.
    auto unit = [&](size_t at, int *v) {
        size_t best = kNone;
        for (int k = 0; k < 19; ++k) {
            for (std::u32string_view w : {kUnits[k], kOrdinals[k]}) {
                size_t end = Word(at, w);
                if (end != kNone && (best == kNone || end > best)) {
                    best = end;
                    *v = k + 1;
                }
            }
        }
        return best;
    };
    int tens = 0;
    size_t end = kNone;
    if ((end = AnyWord(p, {U"twenty", U"twentieth"})) != kNone)
        tens = 20;
    else if ((end = AnyWord(p, {U"thirty", U"thirtieth"})) != kNone)
        tens = 30;
    // "twenty first" reads as 20 + 1; a unit above 9, as in "twenty eleven", is left unread and 20
    // is returned, ending after "twenty". No upper bound is applied here; callers check the range.
    if (tens) {
        int u = 0;
        size_t more = unit(end, &u);
        if (more != kNone && u <= 9) {
            *value = tens + u;
            return more;
        }
        *value = tens;
        return end;
    }
    return unit(p, value);
}

}  // namespace msc::semantic::dates
