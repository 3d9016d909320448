// `v7res` as the resource builder is run: its output replaces the old file whole or not at all,
// so that a build that fails half way leaves the shipped resource as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "KitTestSupport.h"

namespace {

// `limit`: a file-size limit in 512-byte blocks (0: none), past which writes fail as on a full
// disk (the signal that would end the writer is ignored).
int V7res(const std::string &args, int limit = 0) {
    kit_test::TempDir run;
    const std::string prefix =
        limit > 0 ? "trap '' XFSZ; ulimit -f " + std::to_string(limit) + "; " : "";
    return kit_test::RunTool(std::string(V7RES_TOOL) + " " + args, run, prefix).status;
}

TEST(V7ResTool, AFailedWriteLeavesTheOldResourceAndAGoodOneReplacesIt) {
    kit_test::TempDir dir;
    const std::string out = dir.Write("english.main.dct", "the old resource");
    // The new resource (3.4 MB) cannot be written past 32 KB: the write fails half way.
    EXPECT_EQ(V7res("main --random 7 --out " + out, 64), 1);
    EXPECT_EQ(kit_test::ReadFile(out), "the old resource");
    EXPECT_EQ(kit_test::FilesIn(dir.Path()), std::vector<std::string>{"english.main.dct"});

    EXPECT_EQ(V7res("main --random 7 --out " + out), 0);
    EXPECT_GT(kit_test::ReadFile(out).size(), 3429872u);  // the weight section and more
    struct stat st;
    EXPECT_NE(::stat((out + ".tmp").c_str(), &st), 0);
    EXPECT_EQ(kit_test::FilesIn(dir.Path()), std::vector<std::string>{"english.main.dct"});
}

}  // namespace
