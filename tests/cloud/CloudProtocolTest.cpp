// The protocol pieces both ends share: the request signature, the request date, the confirmation
// form's escaping.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "protocol/FormEscape.h"
#include "protocol/RequestSignature.h"

namespace {

// Md5Hex gives lowercase hex. The session key must equal the digest of the date string with the
// developer key appended directly, with no separator between them.
TEST(CloudSignature, Md5OfDateAndDeveloperKey) {
    // RFC 1321's test suite.
    EXPECT_EQ(cloudproto::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(cloudproto::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(cloudproto::Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(cloudproto::SessionKey("2024-01-02 03:04:05", "k"),
              cloudproto::Md5Hex("2024-01-02 03:04:05k"));
}

// A request date is exactly "YYYY-MM-DD hh:mm:ss" read as local time. The round trip through
// localtime_r checks that parsing and formatting agree on that zone.
TEST(CloudSignature, RequestDatesReadStrictly) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 2;
    tm.tm_hour = 3;
    tm.tm_min = 4;
    tm.tm_sec = 5;
    EXPECT_EQ(cloudproto::FormatRequestDate(tm), "2024-01-02 03:04:05");
    std::time_t t = 0;
    ASSERT_TRUE(cloudproto::ParseRequestDate("2024-01-02 03:04:05", &t));
    std::tm back{};
    localtime_r(&t, &back);
    EXPECT_EQ(cloudproto::FormatRequestDate(back), "2024-01-02 03:04:05");
    const std::string now = cloudproto::RequestDateNow();
    ASSERT_TRUE(cloudproto::ParseRequestDate(now, &t));
    // RequestDateNow must read back within two seconds of the clock, which leaves room for a
    // second boundary crossed between the two calls.
    EXPECT_LE(std::llabs(static_cast<long long>(t - std::time(nullptr))), 2);
    // Refused: too short, a 'T' separator, spaces on either side, month 13, 30 February, hour 24,
    // a letter where a digit belongs, and a moment before the epoch.
    for (const char *bad : {"", "2024-01-02 03:04", "2024-01-02T03:04:05", "2024-01-02 03:04:05 ",
                            " 2024-01-02 03:04:05", "2024-13-02 03:04:05", "2024-02-30 03:04:05",
                            "2024-01-02 24:00:00", "2024-01-0x 03:04:05", "1969-12-31 23:59:59"})
        EXPECT_FALSE(cloudproto::ParseRequestDate(bad, &t)) << bad;
}

// Escaping turns each byte other than ASCII letters and digits into %XX with uppercase hex, so a
// two-byte UTF-8 character becomes two escapes. Each row must also unescape back to its plain
// text.
TEST(CloudForm, EscapingKeepsOnlyAsciiLettersAndDigits) {
    struct Row {
        const char *plain;
        const char *escaped;
    } rows[] = {
        {"abcXYZ019", "abcXYZ019"},       {"a b", "a%20b"},         {"é", "%C3%A9"},
        {"1.2-3_4~", "1%2E2%2D3%5F4%7E"}, {"&=+%", "%26%3D%2B%25"}, {"", ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(cloudproto::EscapeFormValue(r.plain), r.escaped) << r.plain;
        std::string back;
        ASSERT_TRUE(cloudproto::UnescapeFormValue(r.escaped, &back));
        EXPECT_EQ(back, r.plain);
    }
    std::string out;
    // Unescaping also accepts lowercase hex and reads '+' as a space, neither of which escaping
    // ever produces.
    EXPECT_TRUE(cloudproto::UnescapeFormValue("a+b%2fc", &out));
    EXPECT_EQ(out, "a b/c");
    // A '%' without two hex digits after it fails the whole value, whether at the end or in the
    // middle.
    for (const char *bad : {"%", "%2", "%G0", "a%2"})
        EXPECT_FALSE(cloudproto::UnescapeFormValue(bad, &out)) << bad;
    // NUL and high bytes are escaped like any other byte, because the length comes from the string
    // and not from a terminator.
    EXPECT_EQ(cloudproto::EscapeFormValue(std::string("\0\xff", 2)), "%00%FF");
}

TEST(CloudForm, FieldsOfAForm) {
    std::map<std::string, std::string> f;
    // An empty field between "&&" is skipped and a field without '=' gets an empty value. Values
    // are unescaped as they are stored.
    ASSERT_TRUE(cloudproto::ParseForm("Result_Token=t%2D1&confirm_text=L%C3%A9&&x", &f));
    EXPECT_EQ(f, (std::map<std::string, std::string>{
                     {"Result_Token", "t-1"}, {"confirm_text", "Lé"}, {"x", ""}}));
    // A bad escape in any value fails the whole parse.
    EXPECT_FALSE(cloudproto::ParseForm("a=%zz", &f));
}

}  // namespace
