/*
 * Tests WriteLog, which appends a line of the form "YYYY-MM-DD hh:mm:ss", a tab, the text and
 * "\r\r\n" to word.log in the program directory. It returns 0 on success and -1 when the log
 * cannot be written. Wide text is stored in code page 936. Before a line would take word.log past
 * kWordLogLimit, the file is moved to word.log.1, replacing any older one, and a new log is begun.
 * The tests check that lines stay whole and are never lost across threads, processes and rotation.
 */
#include "platform/files/WriteLog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "TempProgramDirectory.h"
#include "platform/files/ProgramDirectory.h"

namespace {

namespace fs = std::filesystem;

class WriteLogTest : public testing::Test {
  protected:
    std::string Log(const char *name = "word.log") { return qvtest::ReadFile(dir_ / name); }
    // Fills word.log with whole lines of the log's form, `bytes` long in all.
    std::string Prefill(int64_t bytes) {
        // Each full line is 20 + 77 + 3 = 100 bytes, and lines are added while two more would
        // still fit. The last line's padding, bytes minus text minus 23 for timestamp, tab and
        // terminator, makes the file exactly `bytes` long. For example, 250 bytes gives one full
        // line and then a last line with 127 padding characters.
        std::string text;
        const std::string line = "2020-01-01 00:00:00\t" + std::string(77, 'o') + "\r\r\n";
        while (static_cast<int64_t>(text.size() + 2 * line.size()) <= bytes)
            text += line;
        text += "2020-01-01 00:00:00\t" + std::string(bytes - text.size() - 23, 'o') + "\r\r\n";
        std::ofstream(dir_ / "word.log", std::ios::binary) << text;
        return text;
    }
    qvtest::TempProgramDirectory program_{"writelog"};
    const fs::path dir_ = program_.Path();
};

TEST_F(WriteLogTest, LinesHaveTheTimeATabTheTextAndCrCrLf) {
    EXPECT_EQ(WriteLog("MSPLogin failed:10104"), 0);
    // The expected bytes below are this text in code page 936, not UTF-8.
    EXPECT_EQ(WriteLog(u"请重说"), 0);
    std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t([^\r\n]*)\r\r\n)");
    std::string log = Log();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, line)) << log;
    EXPECT_EQ(m[1], "MSPLogin failed:10104");
    std::string rest = m.suffix();
    ASSERT_TRUE(std::regex_match(rest, m, line)) << rest;
    EXPECT_EQ(m[1], "\xc7\xeb\xd6\xd8\xcb\xb5") << "Unicode texts are written in code page 936";
}

TEST_F(WriteLogTest, AppendsToWhatIsThere) {
    { std::ofstream(dir_ / "word.log", std::ios::binary) << "old\r\r\n"; }
    WriteLog("new");
    // Existing content is kept at the front rather than overwritten.
    EXPECT_EQ(Log().substr(0, 6), "old\r\r\n");
    EXPECT_NE(Log().find("\tnew\r\r\n"), std::string::npos);
}

TEST_F(WriteLogTest, UnwritableLogGivesMinusOne) {
    // Pointing the program directory at a missing directory makes the log unwritable.
    SetProgramDirectory((dir_ / "missing").string());
    EXPECT_EQ(WriteLog("lost"), -1);
}

TEST_F(WriteLogTest, LinesFromManyThreadsStayWhole) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                WriteLog(std::string(200, static_cast<char>('a' + t)));
        });
    for (auto &t : threads)
        t.join();
    std::istringstream lines(Log());
    std::string line;
    int count = 0;
    // getline splits at LF, leaving "\r\r" at each line's end. A full match means no two writes
    // interleaved, and a count of 400 means none were lost.
    std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t(a{200}|b{200}|c{200}|d{200})\r\r)");
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++count;
    }
    EXPECT_EQ(count, 400);
}

// A line that would take word.log past the limit moves the whole file to word.log.1 first and
// starts a new word.log with that line; an older word.log.1 is replaced.
TEST_F(WriteLogTest, RotationBeforeTheLimitKeepsWholeLinesAndTheLineBeingWritten) {
    const std::string text(40, 'x');
    // 20 is the 19-character timestamp plus the tab.
    const int64_t line = 20 + 40 + 3;  // time and tab, text, CR CR LF
    // With before = limit - 63, the new 63-byte line ends exactly at the limit and no rotation
    // happens. One byte more would pass the limit, so the file rotates first.
    struct Row {
        const char *name;
        int64_t before;  // bytes in word.log beforehand (0: no file)
        bool rotates;
    } rows[] = {
        {"the line just fits", kWordLogLimit - line, false},
        {"the line would pass the limit by a byte", kWordLogLimit - line + 1, true},
        {"the file is already past the limit", kWordLogLimit + 5, true},
        {"a new file", 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh word.log and a known word.log.1, so it can be seen whether
        // the older file was replaced.
        fs::remove(dir_ / "word.log");
        std::ofstream(dir_ / "word.log.1", std::ios::binary) << "older\r\r\n";
        const std::string old = row.before ? Prefill(row.before) : "";
        ASSERT_EQ(WriteLog(text), 0);
        const std::string log = Log();
        ASSERT_GE(log.size(), static_cast<size_t>(line));
        // The line just written is always the last 63 bytes of word.log.
        const std::string written = log.substr(log.size() - line);
        EXPECT_TRUE(
            std::regex_match(written, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\tx{40}\r\r\n)")))
            << written;
        if (row.rotates) {
            EXPECT_EQ(Log("word.log.1"), old) << "the old file whole, replacing the older one";
            EXPECT_EQ(log, written) << "the new file starts with the line";
        } else {
            EXPECT_EQ(Log("word.log.1"), "older\r\r\n");
            EXPECT_EQ(log, old + written);
            EXPECT_LE(static_cast<int64_t>(log.size()), kWordLogLimit);
        }
    }
}

TEST_F(WriteLogTest, ALineLongerThanTheLimitIsWrittenWhole) {
    // Into an empty log a line longer than the limit is written whole, since there is nothing to
    // move. The next write then rotates that oversized file to word.log.1.
    const std::string text(kWordLogLimit + 10, 'y');
    ASSERT_EQ(WriteLog(text), 0);
    EXPECT_EQ(Log().size(), text.size() + 23);
    EXPECT_FALSE(fs::exists(dir_ / "word.log.1")) << "nothing to rotate";
    ASSERT_EQ(WriteLog("next"), 0);
    EXPECT_EQ(Log("word.log.1").size(), text.size() + 23);
    EXPECT_NE(Log().find("\tnext\r\r\n"), std::string::npos);
}

// Lines of the form "<writer><number>:<padding>" from writers a, b, ... must each be found once,
// whole, in word.log.1 (after `prefill`) and word.log together.
void ExpectEveryLineOnceAndWhole(const std::string &rotated, const std::string &current,
                                 const std::string &prefill, int writers, int lines) {
    ASSERT_EQ(rotated.compare(0, prefill.size(), prefill), 0) << "word.log.1 is the old file";
    // Each line is counted at writer * lines + number, so a duplicate or a missing line shows as a
    // count other than 1.
    std::vector<int> seen(writers * lines, 0);
    std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\t([a-z])(\d+):o+\r\r)");
    for (const std::string &part : {rotated.substr(prefill.size()), current}) {
        std::istringstream in(part);
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, whole)) << l;
            int writer = m[1].str()[0] - 'a', number = std::stoi(m[2]);
            ASSERT_LT(writer, writers);
            ASSERT_LT(number, lines);
            ++seen[writer * lines + number];
        }
    }
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], 1) << "line " << i;
    EXPECT_LE(static_cast<int64_t>(current.size()), kWordLogLimit);
}

TEST_F(WriteLogTest, LinesFromManyThreadsStayWholeAcrossARotation) {
    // Each line is about 226 bytes, so 400 of them pass the 40,000 bytes left below the limit and
    // force a rotation partway through the run.
    const std::string prefill = Prefill(kWordLogLimit - 40000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                WriteLog(std::string(1, static_cast<char>('a' + t)) + std::to_string(i) + ":" +
                         std::string(200, 'o'));
        });
    for (auto &t : threads)
        t.join();
    ASSERT_TRUE(fs::exists(dir_ / "word.log.1"));
    ExpectEveryLineOnceAndWhole(Log("word.log.1"), Log(), prefill, 4, 100);
}

// Two copies of the program sharing a directory: the one that rotates does not take the other's
// line with it, nor does the other write into the moved file as if it were the log.
TEST_F(WriteLogTest, LinesFromTwoProcessesStayWholeAcrossARotation) {
    // The two children's 400 lines likewise pass the room left, so one of the processes rotates
    // while the other is still writing.
    const std::string prefill = Prefill(kWordLogLimit - 40000);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < 200; ++i)
                WriteLog(std::string(1, static_cast<char>('a' + p)) + std::to_string(i) + ":" +
                         std::string(200, 'o'));
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_TRUE(fs::exists(dir_ / "word.log.1"));
    ExpectEveryLineOnceAndWhole(Log("word.log.1"), Log(), prefill, 2, 200);
}

}  // namespace
