// The `hwr` program as a user runs it: output, messages and exit statuses.
#include <gtest/gtest.h>

#include "KitTestSupport.h"

namespace {

using kit_test::ToolRun;

// Each run gets its own temporary directory, handed to RunTool. HWR_TOOL holds the path of the
// program under test.
ToolRun Hwr(const std::string &args) {
    kit_test::TempDir dir;
    return kit_test::RunTool(std::string(HWR_TOOL) + " " + args, dir);
}

// The leading space lets this be appended directly to any argument string.
const std::string kPlugins = std::string(" --plugin-dir ") + QV_TEST_PLUGIN_DIR + "/wellformed";

TEST(HwrTool, InfoListsCapabilities) {
    ToolRun r =
        Hwr("info --datapath /tmp --sys serviceurl.hwr.cloud=http://127.0.0.1:9" + kPlugins);
    EXPECT_EQ(r.status, 0) << r.err;
    // Info prints fixed-width columns, so the padding is part of what is checked.
    EXPECT_NE(r.out.find("vra_sys       "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("hwr.local.letter               ready        vra_hwr_local_recog "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("hwr.local.associateword        ready        vra_hwr_associate "),
              std::string::npos);
    // Without plug-ins, info still exits 0; the cloud key's status column shows a number instead
    // of "ready".
    ToolRun bare = Hwr("info --datapath /tmp --plugin-dir /nonexistent");
    EXPECT_EQ(bare.status, 0) << "info reports, it does not fail";
    EXPECT_NE(bare.out.find("hwr.cloud.letter               103 "), std::string::npos) << bare.out;
}

TEST(HwrTool, RecogReadsRawAndInkML) {
    kit_test::TempDir dir;
    std::string raw =
        dir.Write("w.raw", std::string("\x0a\x00\x0b\x00\xff\xff\x00\x00\xff\xff\xff\xff", 12));
    std::string inkml = dir.Write("w.inkml", "<ink><trace>300 300, 310 320</trace></ink>");
    ToolRun r = Hwr("recog --capkey hwr.local.letter --ink " + raw + " --datapath /tmp" + kPlugins);
    EXPECT_EQ(r.status, 0) << r.err;
    // Each candidate prints as its number, a tab, its text, a tab and its values in brackets.
    EXPECT_NE(r.out.find("2\tbytes:12\t[10]\n"), std::string::npos) << r.out;
    r = Hwr("recog --capkey hwr.local.letter --ink " + inkml + " --candnum 3 --datapath /tmp" +
            kPlugins);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1\tcfg:candnum=3,"), std::string::npos) << r.out;
    // Two InkML points become raw ink: two point pairs, a stroke end and a writing end make 4
    // pairs × 4 bytes = 16 bytes. The first x value, 300, is echoed.
    EXPECT_NE(r.out.find("2\tbytes:16\t[300]\n"), std::string::npos) << r.out;
    r = Hwr("recog --capkey hwr.local.letter --realtime --ink " + inkml + " --datapath /tmp" +
            kPlugins);
    EXPECT_EQ(r.status, 0) << r.err;
    // --realtime adds realtime=yes to the configuration that the plug-in echoes back.
    EXPECT_NE(r.out.find("realtime=yes"), std::string::npos) << r.out;
}

TEST(HwrTool, ErrorsHaveMessagesAndStatuses) {
    kit_test::TempDir dir;
    // These four bytes carry no end markers, so a session can start but recognition refuses the
    // ink.
    std::string bad = dir.Write("bad.raw", std::string("\x0a\x00\x0b\x00", 4));
    // Each case holds the arguments, the expected exit status and a piece of text that must appear
    // in the output.
    struct Case {
        std::string args;
        int status;
        const char *message;
    } cases[] = {
        {"", 2, "usage: hwr COMMAND"},
        {"frobnicate", 2, "unknown command 'frobnicate'"},
        {"recog --ink x", 2, "needs --capkey KEY and --ink FILE"},
        {"recog --capkey k --ink x --bogus", 2, "unknown option --bogus"},
        {"recog --capkey hwr.local.letter --ink " + dir.File("absent"), 3, "cannot open"},
        {"recog --capkey hwr.local.letter --datapath= --ink " + bad + kPlugins, 16,
         "session start failed: local capability key, but the kit was initialised without "
         "datapath (code 6)"},
        {"recog --capkey hwr.local.letter --ink " + bad + " --datapath /tmp" + kPlugins, 11,
         "recognition failed: invalid argument (code 1)"},
        {"recog --capkey hwr.local.penscript --ink " + bad + " --datapath /tmp" + kPlugins, 33,
         "(code 23)"},
        {"associate", 2, "needs one TEXT"},
        {"associate x --sys colour=blue", 13, "system library configuration failed"},
    };
    for (const Case &c : cases) {
        ToolRun r = Hwr(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        // Messages may go to either stream, so both are searched together.
        EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << c.args << "\n" << r.err;
    }
}

TEST(HwrTool, AssociatePrintsWords) {
    ToolRun r = Hwr("associate 今天 --candnum 5 --datapath /tmp" + kPlugins);
    EXPECT_EQ(r.status, 0) << r.err;
    // The first line is the plug-in's first associate word: the input text followed by "-next".
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "今天-next");
    // The echoed configuration shows that --candnum reached the plug-in.
    EXPECT_NE(r.out.find("candnum=5"), std::string::npos);
}

}  // namespace
