// Line-at-a-time reading of the tools' text files, with the number of the line that is wrong.
#include "hwrtool/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextLines, EachLineIsReadWithoutItsEndAndTheFirstBadOneIsNamed) {
    const struct {
        const char *what;
        std::string text;
        std::vector<std::string> lines;  // what the reader is given
        const char *error;               // "" when every line reads
    } cases[] = {
        {"LF", "a\nb\n", {"a", "b"}, ""},
        {"no last line end", "a\nb", {"a", "b"}, ""},
        {"CR stays", "a\r\n", {"a\r"}, ""},
        {"empty lines count", "\n\nbad\nc\n", {"", "", "bad"}, "line 3: bad line"},
        {"empty text", "", {}, ""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> seen;
        std::string error;
        const bool ok = hwrtool::ReadNumberedLines(
            c.text,
            [&](const std::string &line, std::string *what) {
                seen.push_back(line);
                *what = line + " line";
                return line != "bad";
            },
            &error);
        EXPECT_EQ(ok, *c.error == '\0') << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(seen, c.lines) << c.what;
    }
}

}  // namespace
