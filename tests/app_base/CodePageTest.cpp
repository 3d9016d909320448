/*
 * Checks the conversions among UTF-16, UTF-8, UTF-32 and code page 936 bytes. Chinese text must
 * survive every route, and a surrogate pair must join into one code point. A character or byte
 * that a conversion cannot carry comes out as '?', or as U+FFFD when code points are produced.
 * WideToOem and AnsiToWide are checked against the same bytes, and one is fed the other's output,
 * so both must use the same code page.
 */
#include "CodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, RoundTripsChineseThroughCodePage936) {
    const std::u16string wide = u"今天天气很好。ok";
    const std::string gbk = "\xbd\xf1\xcc\xec\xcc\xec\xc6\xf8\xba\xdc\xba\xc3\xa1\xa3ok";
    EXPECT_EQ(WideToOem(wide), gbk);
    EXPECT_EQ(AnsiToWide(gbk), wide);
    EXPECT_EQ(Utf8ToAnsi("今天天气很好。ok"), gbk);
    EXPECT_EQ(WideToUtf8(wide), "今天天气很好。ok");
    EXPECT_EQ(Utf8ToWide("今天天气很好。ok"), wide);
}

TEST(CodePage, CodePointsJoinSurrogatePairsAndReplaceLoneSurrogates) {
    const char16_t high = 0xD83D, low = 0xDE00;
    struct Case {
        std::u16string wide;
        std::u32string points;
    } cases[] = {
        {u"a今\U0001F600z", U"a今\U0001F600z"},
        {std::u16string{u'x', high, u'y'}, U"x\uFFFDy"},
        {std::u16string{u'x', low, u'y'}, U"x\uFFFDy"},
        {std::u16string{u'x', high}, U"x\uFFFD"},
        {std::u16string{high, high, low}, U"\uFFFD\U0001F600"},
        {u"", U""},
    };
    // A high surrogate with no low one after it, a low one alone, and a high one at the very end
    // each give U+FFFD. In {high, high, low} only the first high surrogate is lone, so the pair
    // behind it still joins.
    for (const Case &c : cases)
        EXPECT_EQ(WideToUtf32(c.wide), c.points) << WideToUtf8(c.wide);
}

TEST(CodePage, WhatDoesNotConvertBecomesAQuestionMark) {
    // An emoji (a surrogate pair) and a Korean syllable have no form in code page 936.
    EXPECT_EQ(WideToOem(u"a\U0001F600b\uD55Cc"), "a?b?c");
    EXPECT_EQ(Utf8ToAnsi("a\xF0\x9F\x98\x80"
                         "b"),
              "a?b");
    // A lone surrogate, a truncated UTF-8 sequence and a stray GBK lead byte.
    EXPECT_EQ(WideToUtf8(std::u16string(u"x") + char16_t(0xD800) + u"y"), "x?y");
    // A sequence cut short at the end becomes a single '?' in UTF-16, while Utf8ToUtf32 below
    // writes one '?' for each of its bytes.
    EXPECT_EQ(Utf8ToWide("x\xE4\xBD"), u"x?");
    // A stray lead byte at the end becomes one '?', and the valid pair before it still converts.
    EXPECT_EQ(AnsiToWide("\xbd\xf1\xff"), u"今?");
    EXPECT_EQ(AnsiToWide(""), u"");
}

TEST(CodePage, CodePointsRoundTripAndBadBytesBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToUtf32("北京 ok \xF0\x9F\x98\x80"), U"北京 ok \U0001F600");
    EXPECT_EQ(Utf32ToUtf8(U"北京 ok \U0001F600"), "北京 ok \xF0\x9F\x98\x80");
    struct Case {
        const char *bytes;
        std::u32string points;
    } cases[] = {
        {"x\xE4\xBD", U"x??"},             // truncated: each byte on its own
        {"\xC0\xAF", U"??"},                // overlong '/'
        {"\xED\xA0\x80", U"???"},           // a surrogate written in UTF-8
        {"\xF4\x90\x80\x80", U"????"},      // past U+10FFFF
        {"a\x80" "b", U"a?b"},               // a stray continuation byte
    };
    // Whether the sequence is cut short, overlong, encodes a surrogate or lies past U+10FFFF, each
    // of its bytes becomes a '?' of its own.
    for (const Case &c : cases)
        EXPECT_EQ(Utf8ToUtf32(c.bytes), c.points) << c.bytes;
    // A surrogate and 0x110000 are both code points that UTF-8 may not carry, so each is written
    // as one '?'.
    EXPECT_EQ(Utf32ToUtf8(std::u32string(U"a") + char32_t(0xD800) + char32_t(0x110000)), "a??");
}

TEST(CodePage, LongTextsConvertWhole) {
    std::u16string wide(10000, u'好');
    EXPECT_EQ(AnsiToWide(WideToOem(wide)), wide);
    // Each of these characters takes two bytes in code page 936, so 10000 of them give exactly
    // 20000 bytes; the exact length shows that nothing of a long text is cut off.
    EXPECT_EQ(WideToOem(wide).size(), 20000u);
}

}  // namespace
