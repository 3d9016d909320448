// `hwr adjust` and `hwr associate` as a user runs them, over the real plug-in and the shipped
// dictionaries.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "KitTestSupport.h"

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

class Tool {
  public:
    // `shellPrefix` runs before the tool in the same shell (e.g. a ulimit).
    ToolRun Run(const std::string &args, const std::string &shellPrefix = "") const {
        const std::string cmd = shellPrefix + "exec env -u VRA_LOG_LEVEL -u VRA_HWR_DATAPATH " +
                                HWR_TOOL + " " + args + " --datapath " + QV_HWR_SOURCE_DATA_DIR +
                                " --sys authpath=" + dir.File("auth") + " >" + dir.File("out") +
                                " 2>" + dir.File("err");
        const int raw = std::system(cmd.c_str());
        // The shell execs the tool: one that a signal ended gives -1.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kit_test::ReadFile(dir.File("out")),
                kit_test::ReadFile(dir.File("err"))};
    }
    std::string User() const { return dir.File("wa.user.dct"); }
    kit_test::TempDir dir;
};

std::string FirstLine(const std::string &text) {
    return text.substr(0, text.find('\n'));
}

TEST(AssociateTool, AdjustedWordsLeadTheAssociation) {
    Tool tool;
    ToolRun r = tool.Run("associate 中 --candnum 3 --no-recursive");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "国\n心\n央\n");

    r = tool.Run("adjust 中秋 中关村 --user " + tool.User());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "learnt 中秋\nlearnt 中关村\n");
    r = tool.Run("associate 中 --candnum 3 --config userdatapath=" + tool.User());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "关村\n秋\n国\n");
    r = tool.Run("associate 中 --single --candnum 2 --config userdatapath=" + tool.User());
    EXPECT_EQ(r.out, "关\n秋\n");
}

TEST(AssociateTool, AdjustReportsRefusedWords) {
    Tool tool;
    const struct {
        std::string args;
        int status;
        const char *message;
    } cases[] = {
        {"adjust", 2, "needs at least one WORD"},
        {"adjust hello", 32, "(code 22)"},
        {"adjust 中", 11, "(code 1)"},
        {"adjust 一二三四五六七八九十一二三四五六", 30, "(code 20)"},
        // The words before a refused one are still learnt and saved.
        {"adjust 中秋 中", 11, "learnt 中秋"},
    };
    for (const auto &c : cases) {
        const ToolRun r = tool.Run(c.args + " --user " + tool.User());
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.find("no plug-in serves"), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(FirstLine(tool.Run("associate 中 --config userdatapath=" + tool.User()).out), "秋");
}

// A word the plug-in will not adjust is reported with the kit's code and its text, not as a
// capability key that no plug-in serves; that hint belongs to a session start that failed so.
TEST(AssociateTool, RefusedAdjustmentGivesTheKitsReasonNotACapabilityHint) {
    Tool tool;
    ToolRun r = tool.Run("adjust ab --user " + tool.User());
    EXPECT_EQ(r.status, 32);
    EXPECT_EQ(r.err,
              "hwr adjust: adjusting \"ab\" failed: not supported (code 22)\n"
              "hwr adjust: run again with -v for the kit's own lines about it\n");

    r = tool.Run("adjust ab -v --user " + tool.User());
    EXPECT_EQ(r.status, 32);
    EXPECT_NE(r.err.find("[vra_hwr_associate][HwrAssociateEngine::WordsAdjust] Word-freq-adjust "
                         "not supported for English words."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("run again with -v"), std::string::npos) << r.err;

    r = tool.Run("adjust 中秋 --capkey hwr.local.pen --user " + tool.User());
    EXPECT_EQ(r.status, 32);
    EXPECT_EQ(r.err,
              "hwr adjust: session start failed: not supported (code 22)\n"
              "hwr adjust: no plug-in serves this capability key\n");
}

std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// `hwr adjust` killed while it saves the user dictionary (the file size limit ends it with
// SIGXFSZ, as final as kill -9) leaves its temporary behind and the previous dictionary whole; the
// next save removes the temporary.
TEST(AssociateTool, TemporaryOfASaveKilledMidwayGoesAtTheNextSave) {
    Tool tool;
    const std::string user = tool.User();
    ToolRun r = tool.Run("adjust 中秋 --user " + user);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string before = kit_test::ReadFile(user);
    const auto filesBefore = FilesIn(tool.dir.Path());

    // 512 blocks of 512 bytes: half of the 1,064,984-byte dictionary.
    r = tool.Run("adjust 中关村 --user " + user, "ulimit -f 512; ");
    ASSERT_EQ(r.status, -1) << "the save was not cut short: " << r.out << r.err;
    std::vector<std::string> left;
    for (const std::string &f : FilesIn(tool.dir.Path()))
        if (f.rfind("wa.user.dct.", 0) == 0)
            left.push_back(f);
    ASSERT_EQ(left.size(), 1u) << "the killed save's temporary";
    EXPECT_EQ(kit_test::ReadFile(user), before);

    r = tool.Run("adjust 中山 --user " + user);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FilesIn(tool.dir.Path()), filesBefore);
    r = tool.Run("associate 中 --candnum 2 --config userdatapath=" + user);
    EXPECT_EQ(r.out, "山\n秋\n") << "the killed save's word is lost, the others are kept";
}

}  // namespace
