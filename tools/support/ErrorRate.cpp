/*
 * Counts recognition errors between a written and a recognised string using edit distance. Align
 * fills the full edit table and walks it back to name each substitution, deletion and insertion.
 * Normalise prepares strings for a chosen comparison mode. ErrorCounts accumulates character and
 * word totals over samples and turns them into percentage rates. ShowCharacter renders one side of
 * an error for display, with 0 standing for the missing side.
 */
#include "hwrtool/ErrorRate.h"

#include "hwrbase/Utf.h"

namespace hwrtool {

Alignment Align(const std::u32string &written, const std::u32string &recognised) {
    // The full table, so that the walk back can name the errors.
    const size_t n = written.size(), m = recognised.size();
    // A row-major (n+1) × (m+1) table, so memory grows with the product of the two lengths.
    std::vector<size_t> d((n + 1) * (m + 1));
    auto at = [&](size_t i, size_t j) -> size_t & { return d[i * (m + 1) + j]; };
    // Turning a prefix into the empty string costs one edit per character, so the edges hold their
    // own index.
    for (size_t i = 0; i <= n; ++i)
        at(i, 0) = i;
    for (size_t j = 0; j <= m; ++j)
        at(0, j) = j;
    auto cost = [&](size_t i, size_t j) -> size_t {
        return written[i - 1] == recognised[j - 1] ? 0 : 1;
    };
    // Each cell takes the cheapest of deleting, inserting, or matching/substituting. For example,
    // "cat" against "cut" ends with distance 1.
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            at(i, j) =
                std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost(i, j)});
    Alignment a;
    a.distance = at(n, m);
    size_t i = n, j = m;
    // On ties the walk back prefers the diagonal, then deletion, then insertion, so it names one
    // of possibly several best alignments. Errors are collected from the end of the strings
    // towards the start.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + cost(i, j)) {
            if (cost(i, j))
                a.errors.push_back({written[i - 1], recognised[j - 1]});
            --i;
            --j;
        } else if (i > 0 && at(i, j) == at(i - 1, j) + 1) {
            // A deletion pairs the written character with 0 on the recognised side.
            a.errors.push_back({written[i - 1], 0});
            --i;
        } else {
            a.errors.push_back({0, recognised[j - 1]});
            --j;
        }
    }
    return a;
}

std::vector<std::u32string> SplitWords(const std::u32string &text) {
    std::vector<std::u32string> out;
    std::u32string word;
    for (char32_t c : text) {
        // Only ' ' separates words, and runs of spaces give no empty words. For example, " a  b "
        // gives {"a","b"}.
        if (c != ' ') {
            word.push_back(c);
            continue;
        }
        if (!word.empty())
            out.push_back(std::move(word));
        word.clear();
    }
    if (!word.empty())
        out.push_back(std::move(word));
    return out;
}

std::u32string Normalise(std::string_view text, Compare mode) {
    std::u32string in, out;
    hwrbase::Utf8ToUtf32(text, &in);  // on failure `in` holds what decoded
    // kLetters keeps letters plus single spaces, kNoSpace keeps letters only, and kNoCase only
    // lowercases ASCII. Any other mode copies the text unchanged.
    const bool lettersOnly = mode == Compare::kLetters || mode == Compare::kNoSpace;
    for (char32_t c : in) {
        if (mode == Compare::kNoCase && c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        if (lettersOnly) {
            if (c == ' ') {
                if (mode == Compare::kLetters && !out.empty() && out.back() != ' ')
                    out.push_back(' ');
                continue;
            }
            // Every code point from 0x80 up counts as a letter. For example, "it's, ok" under
            // kLetters becomes "its ok".
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
            if (!letter)
                continue;
        }
        out.push_back(c);
    }
    // A leading space is never added because out is empty at that point, so only trailing spaces
    // need trimming here.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

Alignment ErrorCounts::Add(const std::u32string &written, const std::u32string &recognised) {
    Alignment a = Align(written, recognised);
    characters += written.size();
    characterErrors += a.distance;
    const std::vector<std::u32string> w = SplitWords(written), r = SplitWords(recognised);
    words += w.size();
    wordErrors += EditDistance(w, r);
    return a;
}

double ErrorCounts::CharacterErrorRate() const {
    // An empty total gives 0 rather than dividing by zero. For example, 3 errors over 40
    // characters gives 7.5.
    return characters ? 100.0 * double(characterErrors) / double(characters) : 0.0;
}

double ErrorCounts::WordErrorRate() const {
    return words ? 100.0 * double(wordErrors) / double(words) : 0.0;
}

std::string ShowCharacter(char32_t c) {
    if (c == 0)
        return "(none)";
    if (c == ' ')
        return "(space)";
    std::string s;
    hwrbase::AppendUtf8(c, &s);
    return s;
}

}  // namespace hwrtool
