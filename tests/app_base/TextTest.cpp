/*
 * Tests the ASCII-only text helpers: trimming, case conversion, case-blind comparison and
 * key=value splitting. Each must leave the bytes of multibyte UTF-8 characters exactly as they
 * are.
 */
#include "Text.h"

#include <gtest/gtest.h>

namespace {

TEST(AppText, TrimAndLowerTouchOnlyAscii) {
    EXPECT_EQ(appbase::Trim(" \t\r\n 普通话 \n"), "普通话");
    // A vertical tab is not one of the blanks that Trim strips, so the string comes back
    // unchanged.
    EXPECT_EQ(appbase::Trim("\v x"), "\v x");
    EXPECT_EQ(appbase::ToLowerAscii("Result_Encoding=GB2312 \xC3\x84"),
              "result_encoding=gb2312 \xC3\x84");
    EXPECT_EQ(appbase::ToUpperAscii("vid_0d8c&pid_013c \xC3\xA4"), "VID_0D8C&PID_013C \xC3\xA4");
}

TEST(AppText, CaseBlindComparisonIgnoresOnlyTheCaseOfAsciiLetters) {
    struct Case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"Setting", "sETTING", true},
        {"Setting", "Settings", false},
        {"[x]", "[X]", true},
        {"@", "`", false},                // neighbours of the letters
        {"\xC3\x84", "\xC3\xA4", false},  // UTF-8 letters keep their case
        {"", "", true},
    };
    // '@' and '`' lie just before 'A' and 'a' and differ from each other only by 0x20, so they
    // must still compare unequal.
    for (const Case &c : cases)
        EXPECT_EQ(appbase::EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(AppText, KeyValueSplitsAtTheFirstEqualsSign) {
    struct Case {
        const char *item;
        bool ok;
        const char *key, *value;
    } cases[] = {
        {" model.zh_cn = /opt/a=b ", true, "model.zh_cn", "/opt/a=b"},
        {"engine=", true, "engine", ""},
        {" = scripted", false, "", ""},
        {"engine", false, "", ""},
    };
    // Key and value come back trimmed, and the value may itself hold '='. An empty value is
    // allowed, but an empty key or a missing '=' makes the split fail.
    for (const Case &c : cases) {
        std::string_view key, value;
        ASSERT_EQ(appbase::SplitKeyValue(c.item, &key, &value), c.ok) << c.item;
        if (c.ok) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(value, c.value);
        }
    }
}

}  // namespace
