// The kit's tools as a user starts them: every one refuses a slip in its command line with a
// message that names it and status 2, before it writes anything, and its usage names no option
// it does not take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <set>

#include "KitTestSupport.h"

namespace {

using kit_test::ToolRun;

// The tool run from a folder of its own, with nothing to read on its input.
ToolRun Tool(const std::string &tool, const std::string &args) {
    // Each run gets a fresh TempDir of its own, so nothing a tool writes by a relative name can
    // reach another run or the checked out path. The shell's exec with only a redirection applies
    // </dev/null to the shell itself.
    kit_test::TempDir dir;
    return kit_test::RunTool(tool + " " + args, dir,
                             "cd " + dir.Path() + " && exec </dev/null && ");
}

// A successful stat counts as the path existing, whatever kind of file it is. Here it shows
// whether a refused command line left anything behind.
bool Exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A tool and the command words its usage options are tried after.
struct ToolCommands {
    std::string tool;
    std::vector<std::string> commands;  // "" for a tool without command words
};

std::vector<ToolCommands> Tools() {
    std::vector<ToolCommands> tools = {
        {INKGEN_TOOL, {"generate", "show", "sheet", "render", "faces", "fill"}},
        {V7RES_TOOL, {"main", "additional", "wordlist", "weights", "info"}},
        {WADICT_TOOL, {""}},
        {V7TRAIN_TOOL, {"train", "eval"}},
    };
    // chartrain is listed only when CHARTRAIN_TOOL is a non-empty string, so its usage is not
    // checked when it is not built.
    if (*CHARTRAIN_TOOL)
        tools.push_back({CHARTRAIN_TOOL, {"build", "samples", "compose"}});
    return tools;
}

}  // namespace

TEST(ToolCommandLines, SlipsAreRefusedWithTheOptionNamedBeforeAnythingIsWritten) {
    kit_test::TempDir dir;
    // out is named but never created. words is a real file, one word and its count separated by a
    // tab, so rows needing a readable source have one.
    const std::string out = dir.File("out"), words = dir.Write("words.txt", "the\t3\n");
    const std::string generate = "generate --out " + out;
    const std::string train = "train --state " + out + " --words " + words;
    // Rows of a tool that is not built (chartrain without its source data) are passed over.
    const struct {
        // The tool, its arguments, and text that must appear somewhere in its error output.
        std::string tool, args, message;
    } cases[] = {
        {INKGEN_TOOL, generate + " --count 5 --seed x", "--seed wants a whole number"},
        {INKGEN_TOOL, generate + " --count -1 --seed 1", "--count wants a whole number"},
        {INKGEN_TOOL, generate + " --count 5 --seed 1 --mix sentences",
         "--mix is lines or words, not 'sentences'"},
        {INKGEN_TOOL, generate + " --count 5 --seed 1 --long-loops 1.5",
         "--long-loops wants a number from 0 to 1, not '1.5'"},
        {INKGEN_TOOL, "fill --out " + out + " --count 1 --seed 1 --lines 0",
         "--lines wants a whole number from 1 to 100"},
        {INKGEN_TOOL, generate + " --count 5", "generate needs --out, --count and --seed"},
        {INKGEN_TOOL, "faces --seed 1", "unknown option '--seed'"},
        {INKGEN_TOOL, "render " + out, "render needs IN.raw and OUT.png"},
        {INKGEN_TOOL, "draw", "unknown command 'draw'"},
        {V7RES_TOOL, "main --random x --out " + out,
         "--random wants a whole number from 0 to 4294967295"},
        {V7RES_TOOL, "main --random 1 --output-scale 0 --out " + out,
         "--output-scale wants a number above 0 and at most 1, not '0'"},
        {V7RES_TOOL, "main --random 1 --order 2 --out " + out, "unknown option '--order'"},
        {V7RES_TOOL, "main --random 1 --out", "--out needs a value"},
        {V7RES_TOOL, "info " + out + " " + out, "unexpected argument"},
        {V7RES_TOOL, "draw", "unknown command 'draw'"},
        {WADICT_TOOL, "--min-freq 1.5 " + words + " " + out, "--min-freq wants a whole number"},
        {WADICT_TOOL, "--key= " + words + " " + out, "--key wants 1 to 98 bytes"},
        {WADICT_TOOL, "--frequency 3 " + words + " " + out, "unknown option '--frequency'"},
        {WADICT_TOOL, words, "needs SOURCE and OUTDIR"},
        {V7TRAIN_TOOL, train + " --reset-best maybe", "--reset-best is yes or no, not 'maybe'"},
        {V7TRAIN_TOOL, train + " extra", "unexpected argument 'extra'"},
        {CHARTRAIN_TOOL, "build --set latin --out " + out + " --dim 48",
         "--dim is 32, 64 or 96, not '48'"},
        {CHARTRAIN_TOOL, "build --set runes --out " + out,
         "--set is latin, chinese, chinese-all or gesture"},
        {CHARTRAIN_TOOL, "build --set gesture --out " + out + " --trian 5",
         "unknown option '--trian'"},
        {CHARTRAIN_TOOL, "build --set gesture --out " + out + " --eigen 6",
         "--eigen wants a whole number from 1 to 5"},
        {CHARTRAIN_TOOL, "samples --set gesture --labels " + out + " --per-class 0",
         "--per-class wants a whole number from 1"},
        {CHARTRAIN_TOOL, "samples --set gesture --labels " + out + " --strength x",
         "--strength wants a number"},
        {CHARTRAIN_TOOL, "samples --set gesture --labels " + out + " --out " + out,
         "samples needs --set and one of --out and --labels"},
        {CHARTRAIN_TOOL, "draw", "unknown command 'draw'"},
    };
    for (const auto &c : cases) {
        if (c.tool.empty())
            continue;
        const ToolRun r = Tool(c.tool, c.args);
        // Every slip must exit with status 2, and its message must be found in stderr, not stdout.
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        // Every row shares out, so a file left by one row would also fail every row after it.
        EXPECT_FALSE(Exists(out)) << c.args << ": something was written";
    }
}

TEST(ToolCommandLines, UsageNamesNoOptionTheToolRefuses) {
    // Group 1 captures the name after "--": a lowercase letter, then lowercase letters and
    // hyphens. So "--per-class" gives "per-class", while a bare "--" or "--3" is not matched.
    const std::regex option("--([a-z][a-z-]*)");
    for (const ToolCommands &t : Tools()) {
        // Started with no arguments at all, each tool must print a usage containing "usage:" on
        // stderr.
        const std::string usage = Tool(t.tool, "").err;
        ASSERT_NE(usage.find("usage:"), std::string::npos) << t.tool;
        // A set, so an option the usage names several times is tried only once.
        std::set<std::string> named;
        for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
            named.insert((*it)[1]);
        EXPECT_FALSE(named.empty()) << t.tool;
        for (const std::string &name : named) {
            bool taken = false;
            // For a tool without command words, the entry is "", and the option follows the tool
            // directly apart from an extra space.
            for (const std::string &command : t.commands) {
                // The option last, without its value: refused as unknown, or taken.
                const ToolRun r = Tool(t.tool, command + " --" + name);
                // An option counts as taken if any command does not call it unknown. Another
                // refusal, such as a value missing after the last option, still counts as taken.
                taken = taken || r.err.find("unknown option '--" + name + "'") == std::string::npos;
            }
            // Fails only when every command of the tool refused the named option as unknown.
            EXPECT_TRUE(taken) << t.tool << ": the usage names --" << name;
        }
    }
}
