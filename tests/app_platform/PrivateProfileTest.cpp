/*
 * Tests the profile code: ProfileValueToInt's number parsing, ProfileText's lookup and in-place
 * editing of section and key lines, and the file functions GetPrivateProfileInt and
 * WritePrivateProfileStrings built on them. The file tests show that a write goes through the side
 * file path+".new", which is gone after success. They also show that a failed write keeps the old
 * file and that a writer killed at any point leaves old or new contents whole.
 */
#include "platform/files/PrivateProfile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// The value text and the int expected when 77 is the default.
struct IntCase {
    const char *value;
    int expected;
};

class ProfileInt : public testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, ReadsAsThePlatformReaderDoes) {
    EXPECT_EQ(ProfileValueToInt(GetParam().value, 77), GetParam().expected) << GetParam().value;
}

// Only empty text gives the default; "abc" and "-" give 0. Parsing skips leading blanks, takes one
// sign, and stops at the first unusable character, so "12abc" gives 12 and "1 2" gives 1. Prefixes
// 0x, 0o and 0b work only in lower case, so "0X1F" gives 0, and "0b102" stops at the 2, giving 2.
// "4294967295" gives -1 and "4294967296" gives 0. A 29-character numeral with leading zeros still
// reads as 1, but a 30-character one gives 0.
INSTANTIATE_TEST_SUITE_P(Values, ProfileInt,
                         testing::Values(IntCase{"1", 1}, IntCase{"0", 0}, IntCase{"", 77},
                                         IntCase{"12abc", 12}, IntCase{"abc", 0}, IntCase{"-3", -3},
                                         IntCase{"+4", 4}, IntCase{" \t 5", 5}, IntCase{"0x1F", 31},
                                         IntCase{"0X1F", 0}, IntCase{"0o17", 15},
                                         IntCase{"0b101", 5}, IntCase{"0b102", 2},
                                         IntCase{"4294967295", -1}, IntCase{"4294967296", 0},
                                         IntCase{"-", 0}, IntCase{"1 2", 1},
                                         IntCase{"00000000000000000000000000001", 1},
                                         IntCase{"000000000000000000000000000001", 0}));

TEST(ProfileText, FindsKeysWithThePlatformRules) {
    // Section and key names are matched case-insensitively and with surrounding blanks trimmed, so
    // "[ setting ]" matches "Setting". Values are trimmed and lose one pair of surrounding double
    // or single quotes. A line without '=' is not a key, and a line starting with ';' is a
    // comment.
    ProfileText text(
        "; settings\r\n"
        "[Other]\r\n"
        "Language=9\r\n"
        "[ setting ]\r\n"
        "  language  =  3  \r\n"
        "quoted=\"2\"\r\n"
        "single='x'\r\n"
        "noequals\r\n"
        "Language=4\r\n"
        "[Setting]\r\n"
        "AutoRun=1\r\n");
    // Within a section the first occurrence of a key wins, so the later Language=4 is never
    // reached.
    EXPECT_EQ(text.Get("Setting", "Language"), "3") << "first key of the first section";
    EXPECT_EQ(text.Get("SETTING", "QUOTED"), "2");
    EXPECT_EQ(text.Get("Setting", "single"), "x");
    EXPECT_EQ(text.Get("Setting", "noequals"), std::nullopt);
    // Only the first matching section is searched, so keys of the later [Setting] are not found.
    EXPECT_EQ(text.Get("Setting", "AutoRun"), std::nullopt) << "a second section does not count";
    EXPECT_EQ(text.Get("Other", "Language"), "9");
    EXPECT_EQ(text.Get("Missing", "Language"), std::nullopt);
}

// before and after are the whole text around one Set of section, key and value.
struct SetCase {
    const char *before;
    const char *section;
    const char *key;
    const char *value;
    const char *after;
};

class ProfileSet : public testing::TestWithParam<SetCase> {};

TEST_P(ProfileSet, ChangesOnlyWhatItMust) {
    ProfileText text(GetParam().before);
    text.Set(GetParam().section, GetParam().key, GetParam().value);
    EXPECT_EQ(text.Text(), GetParam().after);
    // Set drops CR and LF from a value, as the last case shows with "x\r\ny" stored as "xy".
    // Reparsing the result must give back exactly that stored value.
    std::string stored;
    for (const char *v = GetParam().value; *v; ++v)
        if (*v != '\r' && *v != '\n')
            stored += *v;
    EXPECT_EQ(ProfileText(text.Text()).Get(GetParam().section, GetParam().key), stored);
}

// An empty text gets a new section with CRLF endings. An existing key is rewritten in place and
// keeps its own spelling, so "autorun" updates "AutoRun". A new key goes after the section's last
// key and before the blank line, using the text's LF endings. Text with no section gets a line
// ending, a blank line and then the section. A missing final line ending is added. A rewritten
// line loses its blanks while comment lines stay.
INSTANTIATE_TEST_SUITE_P(
    Edits, ProfileSet,
    testing::Values(SetCase{"", "Setting", "AutoRun", "1", "[Setting]\r\nAutoRun=1\r\n"},
                    SetCase{"[Setting]\r\nAutoRun=0\r\nLanguage=2\r\n", "Setting", "autorun", "1",
                            "[Setting]\r\nAutoRun=1\r\nLanguage=2\r\n"},
                    SetCase{"[Setting]\nA=1\n\n[Next]\nB=2\n", "Setting", "C", "3",
                            "[Setting]\nA=1\nC=3\n\n[Next]\nB=2\n"},
                    SetCase{"; only a comment", "Setting", "A", "1",
                            "; only a comment\r\n\r\n[Setting]\r\nA=1\r\n"},
                    SetCase{"[Setting]\r\nA=1", "Setting", "B", "2", "[Setting]\r\nA=1\r\nB=2\r\n"},
                    SetCase{"[Setting]\r\n; keep me\r\n A = 1 \r\n", "Setting", "A", "5",
                            "[Setting]\r\n; keep me\r\nA=5\r\n"},
                    SetCase{"[Setting]\r\n", "Setting", "A", "x\r\ny", "[Setting]\r\nA=xy\r\n"}));

// path_ lies in the existing temporary directory; dir_ is also used to build a path under a
// subdirectory that does not exist.
class PrivateProfileFile : public testing::Test {
  protected:
    std::string Read() { return qvtest::ReadFile(path_); }
    qvtest::TempDir temp_{"profile"};
    const fs::path dir_ = temp_.Path();
    const std::string path_ = temp_.File("config.ini");
};

TEST_F(PrivateProfileFile, WritesAndReadsBack) {
    EXPECT_EQ(GetPrivateProfileInt("Setting", "Language", 7, path_), 7) << "no file: default";
    ASSERT_TRUE(
        WritePrivateProfileStrings("Setting", {{"Language", "3"}, {"ShowFlag", "0"}}, path_));
    EXPECT_EQ(GetPrivateProfileInt("Setting", "Language", 7, path_), 3);
    EXPECT_EQ(GetPrivateProfileInt("Setting", "ShowFlag", 1, path_), 0);
    EXPECT_EQ(GetPrivateProfileInt("Setting", "AutoRun", 9, path_), 9);
    EXPECT_EQ(Read(), "[Setting]\r\nLanguage=3\r\nShowFlag=0\r\n");
    // A successful write leaves no side file behind.
    EXPECT_FALSE(fs::exists(path_ + ".new"));
}

TEST_F(PrivateProfileFile, MissingDirectoryStoresNothing) {
    std::string path = (dir_ / "config" / "config.ini").string();
    // With the parent directory missing, the write reports false and a later read still gets the
    // default.
    EXPECT_FALSE(WritePrivateProfileStrings("Setting", {{"Language", "3"}}, path));
    EXPECT_EQ(GetPrivateProfileInt("Setting", "Language", 0, path), 0);
}

TEST_F(PrivateProfileFile, FailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(WritePrivateProfileStrings("Setting", {{"Language", "3"}}, path_));
    fs::create_directory(path_ + ".new");  // the new file cannot be written
    // The blocked write reports false and the earlier value 3 is still read.
    EXPECT_FALSE(WritePrivateProfileStrings("Setting", {{"Language", "5"}}, path_));
    EXPECT_EQ(GetPrivateProfileInt("Setting", "Language", 0, path_), 3);
}

// A writer killed at any moment leaves either the old or the new settings, never a mixture or a
// truncated file.
TEST_F(PrivateProfileFile, KilledWriterNeverLeavesHalfAFile) {
    // Both sets write the same keys, but their values differ in length, so a torn or mixed file
    // would show mismatched or missing values.
    std::vector<std::pair<std::string, std::string>> a, b;
    for (const char *key : {"AutoUpdateType", "AutoRun", "ClosePromp", "ShowFlag", "Language",
                            "LongPressModel", "AutoModify"}) {
        a.emplace_back(key, "1");
        b.emplace_back(key, "22");
    }
    ASSERT_TRUE(WritePrivateProfileStrings("Setting", a, path_));
    for (int round = 0; round < 10; ++round) {
        // The child alternates between the two sets forever and never leaves the loop; only
        // SIGKILL ends it.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                WritePrivateProfileStrings("Setting", i % 2 ? a : b, path_);
        }
        // The delay grows each round so the kill lands at different points of a write.
        usleep(5000 + round * 1000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Every key must match the first key's value, which proves the file holds all of one set.
        int first = GetPrivateProfileInt("Setting", "AutoUpdateType", -1, path_);
        ASSERT_TRUE(first == 1 || first == 22) << Read();
        for (const auto &[key, value] : a)
            ASSERT_EQ(GetPrivateProfileInt("Setting", key, -1, path_), first) << key << "\n"
                                                                              << Read();
    }
}

}  // namespace
