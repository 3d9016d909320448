// Error rates of recognised text against what was written: edit distances, the character
// alignment with its confusions, and character and word error rates under a choice of how
// strictly texts are compared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hwrtool {

// Levenshtein distance (insertions, deletions and substitutions cost 1) between two sequences
// of anything comparable: bytes, code points, words.
template <typename Seq>
size_t EditDistance(const Seq &a, const Seq &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// One error of an alignment: the written and the recognised character; 0 stands for none (a
// character left out, or one added).
using Confusion = std::pair<char32_t, char32_t>;

struct Alignment {
    size_t distance = 0;
    std::vector<Confusion> errors;  // from the end of the texts to their start
};

// A minimal alignment of `written` with `recognised` and its errors.
Alignment Align(const std::u32string &written, const std::u32string &recognised);

// The words of a text: the runs between spaces.
std::vector<std::u32string> SplitWords(const std::u32string &text);

// How texts are compared: exactly; ignoring ASCII case; only letters (ASCII letters and every
// character past ASCII) and single spaces between words; letters only, without spaces.
enum class Compare { kExact, kNoCase, kLetters, kNoSpace };
inline const std::vector<std::string> kCompareNames = {"exact", "nocase", "letters", "nospace"};

// The code points of UTF-8 `text` as `mode` compares them, trailing spaces dropped. Text that is
// not UTF-8 counts as far as it decodes.
std::u32string Normalise(std::string_view text, Compare mode);

// Character and word errors summed over items.
struct ErrorCounts {
    size_t characters = 0, characterErrors = 0;
    size_t words = 0, wordErrors = 0;

    // Counts one item (both texts normalised) and returns its character alignment.
    Alignment Add(const std::u32string &written, const std::u32string &recognised);
    // Errors per 100 written characters or words; 0 when nothing was written.
    double CharacterErrorRate() const;
    double WordErrorRate() const;
};

// The text of one character in a confusion list: "(none)" for 0, "(space)" for a space.
std::string ShowCharacter(char32_t c);

}  // namespace hwrtool
