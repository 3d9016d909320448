#include "ReplaceFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class ReplaceFileTest : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/replace-file-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/config.ini";
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    static std::string Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

    std::string dir_, path_;
};

TEST_F(ReplaceFileTest, ReplacesKeepingTheModeAndLeavesNoNewFile) {
    std::ofstream(path_) << "[Setting]\nLanguage=0\n";
    chmod(path_.c_str(), 0600);
    ASSERT_EQ(appbase::ReplaceFile(path_, "[Setting]\nLanguage=1\n"), 0);
    EXPECT_EQ(Read(path_), "[Setting]\nLanguage=1\n");
    struct stat st;
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(Exists(path_ + ".new"));
}

TEST_F(ReplaceFileTest, ALeftOverNewFileOfACrashIsTakenOver) {
    std::ofstream(path_ + ".new") << "half a file from a crash, longer than the new text";
    ASSERT_EQ(appbase::ReplaceFile(path_, "whole"), 0);
    EXPECT_EQ(Read(path_), "whole");
    EXPECT_FALSE(Exists(path_ + ".new"));
}

TEST_F(ReplaceFileTest, AFailedWriteLeavesTheOldFile) {
    std::ofstream(path_) << "old";
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    small.rlim_cur = 1024;  // a full disk, even for root
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int rc = appbase::ReplaceFile(path_, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(rc, EFBIG);
    EXPECT_EQ(Read(path_), "old");
    EXPECT_FALSE(Exists(path_ + ".new"));
    EXPECT_EQ(appbase::ReplaceFile(dir_ + "/missing/x", "y"), ENOENT);
}

}  // namespace
