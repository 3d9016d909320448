/*
 * Tests ReplaceFile, which puts a whole new text in place of a file and returns 0 or an errno
 * value. The new file must keep the old permission bits, and no ".new" file may be left beside it.
 * A ".new" left over from a crash is overwritten. When the write fails, the old contents stay and
 * the error number comes back.
 */
#include "ReplaceFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "TempDir.h"

namespace {

using qvtest::ReadFile;

class ReplaceFileTest : public testing::Test {
  protected:
    static bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

    qvtest::TempDir dir_{"replace-file"};
    const std::string path_ = dir_.File("config.ini");
};

TEST_F(ReplaceFileTest, ReplacesKeepingTheModeAndLeavesNoNewFile) {
    std::ofstream(path_) << "[Setting]\nLanguage=0\n";
    chmod(path_.c_str(), 0600);
    ASSERT_EQ(appbase::ReplaceFile(path_, "[Setting]\nLanguage=1\n"), 0);
    EXPECT_EQ(ReadFile(path_), "[Setting]\nLanguage=1\n");
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(Exists(path_ + ".new"));
}

TEST_F(ReplaceFileTest, ALeftOverNewFileOfACrashIsTakenOver) {
    // The leftover is longer than the new text, so a result of exactly "whole" shows that it was
    // truncated and not just written over.
    std::ofstream(path_ + ".new") << "half a file from a crash, longer than the new text";
    ASSERT_EQ(appbase::ReplaceFile(path_, "whole"), 0);
    EXPECT_EQ(ReadFile(path_), "whole");
    EXPECT_FALSE(Exists(path_ + ".new"));
}

TEST_F(ReplaceFileTest, AFailedWriteLeavesTheOldFile) {
    std::ofstream(path_) << "old";
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 1024;  // a full disk, even for root
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of killing the test
    // process. The limit and the handler are both put back before the checks run.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int rc = appbase::ReplaceFile(path_, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(rc, EFBIG);
    EXPECT_EQ(ReadFile(path_), "old");
    EXPECT_FALSE(Exists(path_ + ".new"));
    // A path whose folder does not exist fails with ENOENT; the folder is not created.
    EXPECT_EQ(appbase::ReplaceFile(dir_.File("missing/x"), "y"), ENOENT);
}

}  // namespace
