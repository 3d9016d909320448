// A tool of command words: the word picks the command and the options it may be given.
#include "hwrtool/Subcommands.h"

#include <gtest/gtest.h>

namespace {

using hwrtool::Args;

TEST(Subcommands, RunsTheNamedCommandOnItsOwnOptionsAndRefusesTheRest) {
    std::string ran;
    // Going by the cases, "fit" takes --out with a value, and "show" takes the flag --all and one
    // positional, refusing a second one.
    const std::vector<hwrtool::Subcommand> commands = {
        {"fit",
         {{"out"}, {}, {}, 0},
         [&](Args &a) {
             ran = "fit " + a.Get("out");
             return 0;
         }},
        {"show",
         {{}, {"all"}, {}, 1},
         [&](Args &a) {
             ran = "show " + a.Positional()[0];
             return 7;
         }},
    };
    const struct {
        std::vector<const char *> line;
        int status;
        std::string ran;
    } cases[] = {
        {{"tool", "fit", "--out", "x"}, 0, "fit x"},
        {{"tool", "show", "--all", "f"}, 7, "show f"},  // the command's own status
        {{"tool", "fit", "--all"}, 2, ""},              // an option of another command
        {{"tool", "show", "f", "g"}, 2, ""},
        {{"tool", "draw"}, 2, ""},
        {{"tool"}, 2, ""},
    };
    for (const auto &c : cases) {
        // ran is cleared before each row, so a refused line, which must run no command at all,
        // leaves it "".
        ran.clear();
        std::vector<char *> argv;
        for (const char *word : c.line)
            argv.push_back(const_cast<char *>(word));
        // A refused line returns 2: an option of another command, an extra positional, an unknown
        // word, or no word at all. An accepted one returns whatever its command returned.
        EXPECT_EQ(hwrtool::RunSubcommand("tool", "usage: tool fit|show\n",
                                         static_cast<int>(argv.size()), argv.data(), commands),
                  c.status)
            << c.line.size();
        // Failures are tagged only with the word count of the line, so rows of equal length share
        // a tag.
        EXPECT_EQ(ran, c.ran);
    }
}

}  // namespace
