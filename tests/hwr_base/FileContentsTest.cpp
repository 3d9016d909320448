/*
 * Checks that hwrbase::ReadFileContents returns a file's exact bytes, even past one read and with
 * bytes a text stream could change, and returns an empty string for /dev/null. When it cannot
 * read, it returns false with a "cannot open" or "cannot read" message naming the path and the
 * system reason, and leaves the output string as it was.
 */
#include "hwrbase/FileContents.h"

#include <gtest/gtest.h>

#include <string>

#include "KitTestSupport.h"

namespace {

TEST(FileContents, ReadsEveryByteAndNamesTheFileAndReasonWhenItCannot) {
    kit_test::TempDir folder;
    const std::string dir = folder.Path();
    // Larger than one read, with bytes that text streams might mangle.
    std::string bytes(200000, 'x');
    // A NUL at the start, a carriage return in the middle and 0x1A at the end would each be lost
    // or changed by a text-mode read.
    bytes[0] = '\0';
    bytes[70000] = '\r';
    bytes.back() = '\x1a';
    folder.Write("f", bytes);

    // Starting from "kept" shows that a successful read replaces the output rather than appending
    // to it.
    std::string out = "kept", error;
    ASSERT_TRUE(hwrbase::ReadFileContents(dir + "/f", &out, &error)) << error;
    EXPECT_EQ(out, bytes);
    // A device that gives no bytes must still count as a successful read that empties `out`.
    ASSERT_TRUE(hwrbase::ReadFileContents("/dev/null", &out, &error));
    EXPECT_EQ(out, "");

    out = "kept";
    EXPECT_FALSE(hwrbase::ReadFileContents(dir + "/absent", &out, &error));
    EXPECT_EQ(error, "cannot open " + dir + "/absent: No such file or directory");
    // A directory opens but fails at the read, so its message says "cannot read" where a missing
    // file says "cannot open".
    EXPECT_FALSE(hwrbase::ReadFileContents(dir, &out, &error));
    EXPECT_EQ(error, "cannot read " + dir + ": Is a directory");
    EXPECT_EQ(out, "kept");
}

}  // namespace
