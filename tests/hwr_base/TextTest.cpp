/*
 * Tests the text helpers used on configuration strings: trimming, lower-casing, splitting,
 * tokenizing, key=value splitting and number parsing. Each parser either takes the whole text
 * within its bounds or fails and leaves its output untouched. Most checks are tables looped over,
 * with the input as the failure message.
 */
#include "hwrbase/Text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace hwrbase;

// SplitString keeps inner empty pieces but drops one trailing empty piece, so "a,,b," gives three
// pieces, "," gives one empty piece and "" gives none. Tokenize drops every empty piece and splits
// on any of the listed characters. DoubleToString prints fixed notation with six decimals, so
// 1e308 gives 309 digits, a point and six decimals: 316 characters.
TEST(Text, TrimLowerSplitTokenize) {
    EXPECT_EQ(Trim(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim("\va\v"), "\va\v");  // only space, tab, CR and LF are blank
    // Only ASCII letters fold; the bytes after the space are expected to come back unchanged.
    EXPECT_EQ(ToLower("CapKey=HWR.Local \xC3\x84"), "capkey=hwr.local \xC3\x84");
    EXPECT_EQ(SplitString("a,,b,", ','), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitString(",", ','), (std::vector<std::string>{""}));
    EXPECT_TRUE(SplitString("", ',').empty());
    EXPECT_EQ(Tokenize("hwr..local.", "."), (std::vector<std::string>{"hwr", "local"}));
    EXPECT_EQ(Tokenize("a;b:c", ";:"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(StartsWith("hwr.local", "hwr."));
    EXPECT_FALSE(StartsWith("hw", "hwr"));
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(DoubleToString(0.5), "0.500000");
    EXPECT_EQ(DoubleToString(1e308).size(), 316u);
}

TEST(Text, HexDigitsOfEitherCaseAndNothingElse) {
    // All 256 byte values are tried, including those that are negative as a signed char, so any
    // byte that is not a hex digit must give -1.
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        int want = -1;
        if (c >= '0' && c <= '9')
            want = c - '0';
        else if (c >= 'a' && c <= 'f')
            want = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            want = c - 'A' + 10;
        EXPECT_EQ(HexDigitValue(ch), want) << c;
    }
}

// Key and value are both trimmed. Only the first '=' splits, so the value may hold more of them.
// An empty value is accepted, but an empty key, even one that is empty only after trimming, is
// refused, and so is an item with no '='.
TEST(Text, KeyValueSplitsAtTheFirstEqualsSign) {
    struct Case {
        const char *item;
        bool ok;
        const char *key, *value;
    } cases[] = {
        {" Model.zh_cn = /opt/a=b ", true, "Model.zh_cn", "/opt/a=b"},
        {"k=", true, "k", ""},
        {"=v", false, "", ""},
        {" = v", false, "", ""},
        {"novalue", false, "", ""},
    };
    for (const Case &c : cases) {
        KeyValue kv;
        ASSERT_EQ(SplitKeyValue(c.item, &kv), c.ok) << c.item;
        if (c.ok) {
            EXPECT_EQ(kv.key, c.key);
            EXPECT_EQ(kv.value, c.value);
        }
    }
}

// Bounds are inclusive (-12 to 100), so 100 and -12 pass while 101 and -13 fail. One leading sign
// is allowed, but no whitespace, hex, exponent, stray letter or long long overflow. On failure the
// output keeps its sentinel 1234, which shows that nothing is written.
TEST(Text, NumbersReadWholeAndInRangeOnly) {
    struct Case {
        const char *text;
        bool ok;
        long long value;
    } ints[] = {
        {"0", true, 0},       {"+7", true, 7},     {"-12", true, -12}, {"100", true, 100},
        {"101", false, 0},    {"-13", false, 0},   {"", false, 0},     {"+", false, 0},
        {"-", false, 0},      {"1e3", false, 0},   {"56O000", false, 0}, {" 5", false, 0},
        {"5 ", false, 0},     {"0x10", false, 0},  {"++1", false, 0},  {"+-1", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case &c : ints) {
        long long v = 1234;
        ASSERT_EQ(ParseInteger(c.text, -12, 100, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 1234) << c.text;
    }
    long long big = 0;
    // The extremes of long long parse without overflow when the bounds allow them.
    EXPECT_TRUE(ParseInteger("9223372036854775807", LLONG_MIN, LLONG_MAX, &big));
    EXPECT_EQ(big, LLONG_MAX);

    // ParseReal takes decimal and exponent forms inside [-1, 1], including a leading dot. It
    // refuses trailing text, nan, inf, hex floats, a comma as decimal mark and values out of range
    // such as 2. A failure leaves 9 in place.
    struct Real {
        const char *text;
        bool ok;
        double value;
    } reals[] = {
        {"1e-4", true, 1e-4}, {"+0.5", true, 0.5}, {".25", true, 0.25}, {"-1", true, -1},
        {"1e-4x", false, 0},  {"", false, 0},      {"nan", false, 0},   {"inf", false, 0},
        {"2", false, 0},      {"0x1p-3", false, 0}, {"1,5", false, 0},  {"1.5.", false, 0},
    };
    for (const Real &c : reals) {
        double v = 9;
        ASSERT_EQ(ParseReal(c.text, -1, 1, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 9) << c.text;
    }
}

}  // namespace
