// DateWords: the reader of the date finder over a normalised request: whole words, the longest
// of several, numbers in digits, Chinese numerals and English words. Internal to the semantic
// library.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace msc::semantic::dates {

// No match: the position every reading step returns when it fails, and takes on to fail again.
inline constexpr size_t kNone = static_cast<size_t>(-1);

// A reader over the normalised text: words are matched whole where they are ASCII.
struct Reader {
    std::u32string_view text;

    // The end of `word` at `pos` (after one blank before it, for English), or kNone.
    size_t Word(size_t pos, std::u32string_view word) const;
    // The longest of `words` at `pos`; sets *index.
    size_t AnyWord(size_t pos, std::initializer_list<std::u32string_view> words,
                   int *index = nullptr) const;
    // A number written with digits or Chinese numerals (一 to 九十九, 两, and digit by digit for
    // years: 二〇一七). Sets *value.
    size_t ChineseNumber(size_t pos, int *value) const;
    // A day number in English: 5, 5th, five, fifth, twenty first, twenty-one (written with a
    // blank once normalised).
    size_t EnglishNumber(size_t pos, int *value) const;
};

}  // namespace msc::semantic::dates
