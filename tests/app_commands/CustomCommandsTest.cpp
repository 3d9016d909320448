/*
 * Tests reading and writing the custom command file. Each line holds a command word, then its
 * targets as a kind digit, a comma and the content, joined by '|'; the file is in code page 936
 * with CRLF line ends. Load reads a line's targets from its end backwards, so a load followed by a
 * save reverses them. Reading stops at the first empty line, and a missing file is created empty.
 * A save refuses text the format cannot hold and keeps the file's permission bits.
 */
#include "commands/CustomCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "CodePage.h"
#include "TempDir.h"
#include "TempProgramDirectory.h"

// Found by argument lookup, so beside the type.
bool operator==(const CommandTarget &a, const CommandTarget &b) {
    // Compares all three fields, so every EXPECT_EQ on a target also checks that its kind name
    // fits its kind.
    return a.kindName == b.kindName && a.kind == b.kind && a.content == b.content;
}

namespace {

namespace fs = std::filesystem;
using qvtest::ReadFile;
using qvtest::TempDir;
using qvtest::WriteFile;

std::string Gbk(const std::string &utf8) {
    return Utf8ToAnsi(utf8);
}

CommandTarget Target(int kind, const std::string &content) {
    // Looks the name up by kind in kTargetKindNames, so kind must be a valid index into that
    // table.
    return CommandTarget{kTargetKindNames[kind], kind, content};
}

std::vector<CustomCommand> Load(const std::string &path) {
    // The list starts with a stale entry, so each load also shows that LoadCustomCommands clears
    // what the list held before.
    std::vector<CustomCommand> list{{"stale", {}}};
    EXPECT_TRUE(LoadCustomCommands(path, list));
    return list;
}

// A command file in a folder of its own.
class CustomCommandFile : public testing::Test {
  protected:
    // Writes `bytes` as the file and reads it back.
    std::vector<CustomCommand> LoadFile(const std::string &bytes) {
        WriteFile(path_, bytes);
        return Load(path_);
    }

    TempDir dir_;
    const std::string path_ = dir_.File("default_self.grm");
};

TEST_F(CustomCommandFile, SavesLinesInCodePage936WithTargetsInListOrder) {
    std::vector<CustomCommand> list = {
        {"打开音乐", {Target(1, "/home/用户/音乐"), Target(0, "http://music.example/")}},
        {"QQ", {Target(2, "/opt/qq/qq.desktop")}},
        {"空的", {}},
    };
    ASSERT_TRUE(SaveCustomCommands(path_, list));
    // Targets are written in list order. A command without targets keeps its comma, so its line
    // still parses as a word.
    EXPECT_EQ(ReadFile(path_), Gbk("打开音乐,1,/home/用户/音乐|0,http://music.example/\r\n"
                                   "QQ,2,/opt/qq/qq.desktop\r\n"
                                   "空的,\r\n"));
    EXPECT_FALSE(fs::exists(path_ + ".new"));
}

TEST_F(CustomCommandFile, LoadReadsTargetsFromTheEndOfTheLineBackwards) {
    std::vector<CustomCommand> list =
        LoadFile(Gbk("打开音乐,1,/home/u/音乐|0,http://a.example/|2,/tmp/歌单.m3u\r\n"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].word, "打开音乐");
    ASSERT_EQ(list[0].targets.size(), 3u);
    // The last target on the line is the first one in the list.
    EXPECT_EQ(list[0].targets[0], Target(2, "/tmp/歌单.m3u"));
    EXPECT_EQ(list[0].targets[1], Target(0, "http://a.example/"));
    EXPECT_EQ(list[0].targets[2], Target(1, "/home/u/音乐"));
    EXPECT_EQ(list[0].targets[1].kindName, "网址");
}

TEST_F(CustomCommandFile, LoadThenSaveReversesTheTargets) {
    std::vector<CustomCommand> list = LoadFile(Gbk("工作,1,A|1,B\r\n"));
    ASSERT_TRUE(SaveCustomCommands(path_, list));
    // The loader reverses and the saver keeps list order, so each load and save flips the targets:
    // A|B becomes B|A.
    EXPECT_EQ(ReadFile(path_), Gbk("工作,1,B|1,A\r\n"));
}

TEST_F(CustomCommandFile, ReadingStopsAtTheFirstEmptyLine) {
    std::vector<CustomCommand> list =
        LoadFile(Gbk("一,0,http://1.example/\r\n二,0,http://2.example/\r\n\r\n三,0,x\r\n"));
    // The two lines before the blank one are read; the third line is never reached.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].word, "二");
    ASSERT_TRUE(SaveCustomCommands(path_, list));
    EXPECT_EQ(ReadFile(path_), Gbk("一,0,http://1.example/\r\n二,0,http://2.example/\r\n"))
        << "a save drops what stood after the empty line";
}

TEST_F(CustomCommandFile, LoadCreatesAMissingFileEmpty) {
    // Load still reports success and leaves a zero-length file behind.
    EXPECT_TRUE(Load(path_).empty());
    ASSERT_TRUE(fs::exists(path_));
    EXPECT_EQ(fs::file_size(path_), 0u);
}

TEST_F(CustomCommandFile, EmptyPathIsRefused) {
    std::vector<CustomCommand> list{{"kept", {}}};
    EXPECT_FALSE(LoadCustomCommands("", list));
    EXPECT_EQ(list.size(), 1u) << "the list is emptied only for a real path";
    EXPECT_FALSE(SaveCustomCommands("", list));
}

TEST_F(CustomCommandFile, UnreadableFileGivesAnEmptyList) {
    const std::string path = dir_.File("sub/default_self.grm");  // its folder does not exist
    // A file that cannot be opened still loads as an empty list with success, but a save to the
    // same path reports failure.
    EXPECT_TRUE(Load(path).empty());
    EXPECT_FALSE(SaveCustomCommands(path, {{"w", {}}}));
}

// Each row: the line as it stands in the file (UTF-8 here, GBK on disk), and the word and the
// targets (kind, content) that it gives.
struct LineCase {
    const char *line;
    const char *word;
    std::vector<std::pair<int, std::string>> targets;
};

class CommandLine : public CustomCommandFile, public testing::WithParamInterface<LineCase> {};

TEST_P(CommandLine, ReadsAsTheFileFormatSays) {
    // Each case becomes a one-line file, in code page 936, ending in CRLF.
    std::vector<CustomCommand> list = LoadFile(Gbk(std::string(GetParam().line) + "\r\n"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].word, GetParam().word);
    ASSERT_EQ(list[0].targets.size(), GetParam().targets.size());
    for (size_t i = 0; i < list[0].targets.size(); ++i) {
        EXPECT_EQ(list[0].targets[i].kind, GetParam().targets[i].first) << i;
        EXPECT_EQ(list[0].targets[i].content, GetParam().targets[i].second) << i;
    }
}

// A line without a comma gives an empty word and no targets. The word ends at the first comma, so
// a '|' inside the word survives. A kind digit outside the named kinds is kept, while a kind that
// is a letter or is missing reads as -1.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    testing::Values(
        LineCase{"没有逗号", "", {}},  // a line without ',' has an empty word
        LineCase{"只有词,", "只有词", {}}, LineCase{"空目标,0,", "空目标", {{0, ""}}},
        LineCase{",2,/tmp/x", "", {{2, "/tmp/x"}}},
        // The second byte of 東 and 縷 in code page 936 is '|': the line is split as text.
        LineCase{"東縷,1,/home/東|2,/home/縷.txt", "東縷", {{2, "/home/縷.txt"}, {1, "/home/東"}}},
        LineCase{"词|竖线,0,http://x.example/", "词|竖线", {{0, "http://x.example/"}}},
        LineCase{"七,7,/tmp/seven", "七", {{7, "/tmp/seven"}}},
        LineCase{"字母,a,/tmp/a", "字母", {{-1, "/tmp/a"}}},
        LineCase{"开头,,/tmp/b", "开头", {{-1, "/tmp/b"}}}));

TEST_F(CustomCommandFile, KindsTheProgramNeverWritesKeepTheirDigitAndHaveNoName) {
    // The text is plain ASCII, so it needs no conversion. 'x' is not a digit, so that target reads
    // as kind -1.
    std::vector<CustomCommand> list = LoadFile("a,7,/tmp/seven|x,/tmp/bad\r\n");
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].targets.size(), 2u);
    EXPECT_EQ(list[0].targets[0].kindName, "");
    EXPECT_EQ(list[0].targets[1].kindName, "");
    ASSERT_TRUE(SaveCustomCommands(path_, list));
    // Read last-first, the bad target is targets[0]. Saving in list order writes it first, with
    // '?' for kind -1. Loading again reverses the targets, giving 7 and then -1.
    EXPECT_EQ(ReadFile(path_), "a,?,/tmp/bad|7,/tmp/seven\r\n");
    std::vector<CustomCommand> again = Load(path_);
    EXPECT_EQ(again[0].targets[0].kind, 7);
    EXPECT_EQ(again[0].targets[1].kind, -1);
}

TEST_F(CustomCommandFile, LinesEndingInLineFeedAloneAreRead) {
    // The last line has no line end at all and is still read.
    std::vector<CustomCommand> list = LoadFile(Gbk("一,0,http://1.example/\n二,1,/tmp"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].targets[0].content, "http://1.example/");
    EXPECT_EQ(list[1].word, "二");
    EXPECT_EQ(list[1].targets[0].content, "/tmp");
}

struct StorableCase {
    const char *text;
    bool word;
    bool content;
};

class Storable : public testing::TestWithParam<StorableCase> {};

TEST_P(Storable, RefusesWhatTheFileCannotHold) {
    EXPECT_EQ(CommandWordStorable(GetParam().text), GetParam().word) << GetParam().text;
    EXPECT_EQ(TargetContentStorable(GetParam().text), GetParam().content) << GetParam().text;
}

// A word may hold '|' but not ','; a target's content may hold neither. Both refuse line breaks,
// bytes that are not UTF-8 and characters outside code page 936, while '?' and an empty text pass.
INSTANTIATE_TEST_SUITE_P(
    Texts, Storable,
    testing::Values(StorableCase{"打开音乐", true, true}, StorableCase{"", true, true},
                    StorableCase{"Open QQ?", true, true}, StorableCase{"/home/u/東縷", true, true},
                    StorableCase{"a,b", false, false}, StorableCase{"a|b", true, false},
                    StorableCase{"two\nlines", false, false}, StorableCase{"cr\r", false, false},
                    StorableCase{"emoji 😀", false, false},   // not in code page 936
                    StorableCase{"\xff\xfe", false, false},  // not UTF-8
                    StorableCase{"한국어", false, false}));

TEST_F(CustomCommandFile, SaveRefusesEntriesTheFileCannotHoldAndKeepsTheOldFile) {
    // The save is refused for a bad word, for a '|' in a target's content and for a character
    // outside code page 936; each time the earlier file must stay as it was.
    WriteFile(path_, Gbk("旧,0,http://old.example/\r\n"));
    std::string before = ReadFile(path_);
    EXPECT_FALSE(SaveCustomCommands(path_, {{"a,b", {}}}));
    EXPECT_FALSE(SaveCustomCommands(path_, {{"ok", {Target(0, "http://x.example/?a=1|2")}}}));
    EXPECT_FALSE(SaveCustomCommands(path_, {{"ok", {Target(1, "/home/😀")}}}));
    EXPECT_EQ(ReadFile(path_), before);
}

TEST_F(CustomCommandFile, SaveKeepsTheFilesPermissions) {
    WriteFile(path_, "");
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    ASSERT_TRUE(SaveCustomCommands(path_, {{"w", {Target(0, "http://x.example/")}}}));
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    // The new text replaces the file without the mode falling back to a default.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CustomCommandFile, PathIsInTheProgramDirectory) {
    qvtest::TempProgramDirectory program;
    // The file name is joined onto the program directory that TempProgramDirectory reports.
    EXPECT_EQ(CustomCommandsPath(), program.Path() + "/default_self.grm");
}

}  // namespace
