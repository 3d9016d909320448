// `v7res` as the resource builder is run: its output replaces the old file whole or not at all,
// so that a build that fails half way leaves the shipped resource as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "KitTestSupport.h"

namespace {

int V7res(const std::string &args) {
    const int raw = std::system((std::string(V7RES_TOOL) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(V7ResTool, AFailedWriteLeavesTheOldResourceAndAGoodOneReplacesIt) {
    kit_test::TempDir dir;
    const std::string out = dir.Write("english.main.dct", "the old resource");
    // A folder (not empty) where the new file would be written first: the write cannot happen.
    ASSERT_EQ(::mkdir((out + ".tmp").c_str(), 0777), 0);
    dir.Write("english.main.dct.tmp/x", "");
    EXPECT_EQ(V7res("main --random 7 --out " + out), 1);
    EXPECT_EQ(kit_test::ReadFile(out), "the old resource");

    ASSERT_EQ(std::remove((out + ".tmp/x").c_str()), 0);
    ASSERT_EQ(::rmdir((out + ".tmp").c_str()), 0);
    EXPECT_EQ(V7res("main --random 7 --out " + out), 0);
    EXPECT_GT(kit_test::ReadFile(out).size(), 3429872u);  // the weight section and more
    struct stat st;
    EXPECT_NE(::stat((out + ".tmp").c_str(), &st), 0);
}

}  // namespace
