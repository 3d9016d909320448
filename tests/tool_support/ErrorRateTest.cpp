// Edit distances, alignments and error rates of recognised text.
#include "hwrtool/ErrorRate.h"

#include <gtest/gtest.h>

namespace {

using namespace hwrtool;

TEST(ErrorRate, EditDistanceOfBytesCodePointsAndWords) {
    const struct {
        const char *a, *b;
        size_t distance;
    } cases[] = {
        {"", "", 0},         {"abc", "abc", 0},        {"", "abc", 3},
        {"abc", "", 3},      {"kitten", "sitting", 3}, {"flaw", "lawn", 2},
        {"abcd", "acbd", 2}, {"ab", "ba", 2},
    };
    // Each pair is checked both ways round, since the distance must not depend on the order. "ab"
    // against "ba" costs 2, so a swap counts as two edits, not one.
    for (const auto &c : cases) {
        EXPECT_EQ(EditDistance(std::string(c.a), std::string(c.b)), c.distance)
            << c.a << "/" << c.b;
        EXPECT_EQ(EditDistance(std::string(c.b), std::string(c.a)), c.distance)
            << c.b << "/" << c.a;
    }
    // Code points, not bytes: one character each.
    EXPECT_EQ(EditDistance(std::u32string(U"\u4E2D\u6587"), std::u32string(U"\u4E2D\u5B57")), 1u);
    // Words are split on runs of blanks, so the double space adds no empty word. Cat to hat is one
    // substitution and the extra "on" one insertion, 2 in all.
    EXPECT_EQ(EditDistance(SplitWords(U"the cat sat"), SplitWords(U"the  hat sat on")), 2u);
}

TEST(ErrorRate, AlignmentNamesEachError) {
    const struct {
        std::u32string written, recognised;
        std::vector<Confusion> errors;  // from the end back
    } cases[] = {
        {U"cat", U"cat", {}},
        {U"cat", U"cot", {{U'a', U'o'}}},
        {U"cat", U"ct", {{U'a', 0}}},
        {U"ct", U"cat", {{0, U'a'}}},
        {U"ab", U"", {{U'b', 0}, {U'a', 0}}},
        {U"", U"ab", {{0, U'b'}, {0, U'a'}}},
    };
    // Each Confusion pairs the written character with the recognised one, 0 standing for none in a
    // deletion or insertion. The distance must equal what EditDistance gives.
    for (const auto &c : cases) {
        Alignment a = Align(c.written, c.recognised);
        EXPECT_EQ(a.distance, EditDistance(c.written, c.recognised));
        EXPECT_EQ(a.errors, c.errors);
    }
}

TEST(ErrorRate, NormaliseComparesAsAsked) {
    const struct {
        const char *text;
        Compare mode;
        std::u32string out;
    } cases[] = {
        {"By-tes 12! ", Compare::kExact, U"By-tes 12!"},
        {"By-tes 12!", Compare::kNoCase, U"by-tes 12!"},
        {"By-tes 12!  x", Compare::kLetters, U"Bytes x"},
        {"by-tes 12!", Compare::kNoSpace, U"bytes"},
        {"\xE4\xB8\xAD \xE6\x96\x87", Compare::kNoSpace, U"\u4E2D\u6587"},
        {"ok\xFFlost", Compare::kExact, U"ok"},  // as far as it decodes
    };
    // kExact only trims trailing blanks and kNoCase also lowercases. kLetters drops the hyphen,
    // digits and punctuation and collapses blanks, while kNoSpace lowercases and drops blanks as
    // well. Decoding stops at the first invalid byte.
    for (const auto &c : cases)
        EXPECT_EQ(Normalise(c.text, c.mode), c.out) << c.text;
}

TEST(ErrorRate, CountsGiveCharacterAndWordErrorRates) {
    ErrorCounts counts;
    // With nothing added the rate is 0, not a division by zero.
    EXPECT_EQ(counts.CharacterErrorRate(), 0.0);
    // "the cat" against "the cot" is 7 characters with 1 error and 2 words with 1 error. "a"
    // against "" adds 1 character and 1 word, both wrong. That gives 2 errors in 8 characters, 25,
    // and 2 in 3 words, 66.7: rates are in percent.
    counts.Add(U"the cat", U"the cot");
    counts.Add(U"a", U"");
    EXPECT_EQ(counts.characters, 8u);
    EXPECT_EQ(counts.characterErrors, 2u);
    EXPECT_EQ(counts.words, 3u);
    EXPECT_EQ(counts.wordErrors, 2u);
    EXPECT_DOUBLE_EQ(counts.CharacterErrorRate(), 25.0);
    EXPECT_DOUBLE_EQ(counts.WordErrorRate(), 200.0 / 3);
    EXPECT_EQ(ShowCharacter(0), "(none)");
    EXPECT_EQ(ShowCharacter(' '), "(space)");
    EXPECT_EQ(ShowCharacter(U'\u4E2D'), "\xE4\xB8\xAD");
}

}  // namespace
