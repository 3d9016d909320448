#include "hwrbase/FileContents.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(FileContents, ReadsEveryByteAndNamesTheFileAndReasonWhenItCannot) {
    char tmpl[] = "/tmp/file-contents-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Larger than one read, with bytes that text streams might mangle.
    std::string bytes(200000, 'x');
    bytes[0] = '\0';
    bytes[70000] = '\r';
    bytes.back() = '\x1a';
    std::ofstream(dir + "/f", std::ios::binary) << bytes;

    std::string out = "kept", error;
    ASSERT_TRUE(hwrbase::ReadFileContents(dir + "/f", &out, &error)) << error;
    EXPECT_EQ(out, bytes);
    ASSERT_TRUE(hwrbase::ReadFileContents("/dev/null", &out, &error));
    EXPECT_EQ(out, "");

    out = "kept";
    EXPECT_FALSE(hwrbase::ReadFileContents(dir + "/absent", &out, &error));
    EXPECT_EQ(error, "cannot open " + dir + "/absent: No such file or directory");
    EXPECT_FALSE(hwrbase::ReadFileContents(dir, &out, &error));
    EXPECT_EQ(error, "cannot read " + dir + ": Is a directory");
    EXPECT_EQ(out, "kept");
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
