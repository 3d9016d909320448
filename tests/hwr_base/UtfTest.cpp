#include "hwrbase/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace hwrbase;

struct Valid {
    const char *utf8;
    std::u32string utf32;
};

TEST(Utf, ValidTextRoundTripsThroughEveryForm) {
    const Valid cases[] = {
        {"", U""},
        {"abc", U"abc"},
        {"\xC2\x80", U"\u0080"},                // smallest two-byte
        {"\xDF\xBF", U"\u07FF"},                // largest two-byte
        {"\xE0\xA0\x80", U"\u0800"},            // smallest three-byte
        {"\xED\x9F\xBF", U"\uD7FF"},            // just below the surrogates
        {"\xEE\x80\x80", U"\uE000"},            // just above them
        {"\xEF\xBF\xBF", U"\uFFFF"},
        {"\xF0\x90\x80\x80", U"\U00010000"},    // smallest four-byte: a surrogate pair
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF"},    // the last code point
        {"今天\xF0\x9F\x98\x80x", U"今天\U0001F600x"},
    };
    for (const Valid &c : cases) {
        std::u32string wide;
        ASSERT_TRUE(Utf8ToUtf32(c.utf8, &wide)) << c.utf8;
        EXPECT_EQ(wide, c.utf32) << c.utf8;
        EXPECT_EQ(Utf32ToUtf8(wide), c.utf8);
        std::u16string units;
        ASSERT_TRUE(Utf8ToUtf16(c.utf8, &units));
        EXPECT_EQ(Utf16ToUtf32(units), c.utf32);
        EXPECT_EQ(Utf32ToUtf16(c.utf32), units);
        EXPECT_EQ(Utf16ToUtf8(units), c.utf8);
        std::vector<uint16_t> raw(units.begin(), units.end());
        EXPECT_EQ(Utf16ToUtf8(raw.data(), raw.size()), c.utf8);
        EXPECT_TRUE(IsValidUtf8(c.utf8));
    }
}

TEST(Utf, MalformedUtf8IsRefusedWhole) {
    const std::string cases[] = {
        "\x80",                  // stray continuation byte
        "a\xBF" "b",
        "\xC0\xAF",              // overlong '/'
        "\xE0\x80\xAF",          // overlong, three bytes
        "\xF0\x80\x80\xAF",      // overlong, four bytes
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // past U+10FFFF
        "\xF8\x88\x80\x80\x80",  // five-byte form
        "\xFF",
        "\xE4\xBB",              // cut short at the end
        "\xE4\xBB" "a",          // cut short before ASCII
        "\xC2",
    };
    for (const std::string &c : cases) {
        std::u32string wide;
        std::u16string units;
        EXPECT_FALSE(Utf8ToUtf32(c, &wide)) << testing::PrintToString(c);
        EXPECT_FALSE(Utf8ToUtf16(c, &units)) << testing::PrintToString(c);
        EXPECT_FALSE(IsValidUtf8(c)) << testing::PrintToString(c);
    }
}

TEST(Utf, EncodingWritesReplacementForWhatIsNoCharacter) {
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");  // lone high surrogate
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");            // lone low surrogate
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");  // pair cut at the end
    EXPECT_EQ(Utf32ToUtf8(std::u32string(1, char32_t(0x110000))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf32ToUtf8(std::u32string(1, char32_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf32ToUtf16(std::u32string(1, char32_t(0xDFFF))), u"\xFFFD");
    EXPECT_EQ(Utf16ToUtf32(u"\xDBFF" "x"), U"\uFFFDx");
}

}  // namespace
