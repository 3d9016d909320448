// Label sets as inkgen and chartrain write them and hwr eval and v7train read them.
#include "hwrtool/LabelSet.h"

#include <gtest/gtest.h>

#include "KitTestSupport.h"

namespace {

using namespace hwrtool;

// Each row gives a text, the error ParseLabels must report, and how many items must be in the
// vector afterwards. The "no tab" row expects 1 item with its error, so items read before a bad
// line are kept.
TEST(LabelSet, ReadsItemsAndRefusesMalformedLinesWithFileAndLine) {
    const struct {
        const char *what;
        std::string text;
        const char *error;  // "" when the text reads
        size_t items;
    } cases[] = {
        {"LF and CR LF", "a.raw\thello world\r\nb.raw\t\xE4\xB8\xAD\n", "", 2},
        {"comments and blank lines", "# made by inkgen\n\n\na.raw\tx\n#b.raw\ty\n", "", 1},
        {"no last line end", "a.raw\tx", "", 1},
        {"empty text", "a.raw\t\n", "", 1},
        {"tabs in the text", "a.raw\tx\ty\n", "", 1},
        {"no tab", "a.raw\tx\na.raw bytes\n", "set/labels.txt:2: expected FILE<TAB>TEXT", 1},
        {"no file name", "\tx\n", "set/labels.txt:1: expected FILE<TAB>TEXT", 0},
        {"not UTF-8", "a.raw\tok\nb.raw\tcaf\xE9\n", "set/labels.txt:2: not UTF-8 text", 1},
        {"overlong form", "a.raw\t\xC0\xAF\n", "set/labels.txt:1: not UTF-8 text", 0},
        {"surrogate", "\xED\xA0\x80.raw\tx\n", "set/labels.txt:1: not UTF-8 text", 0},
    };
    for (const auto &c : cases) {
        std::vector<LabelledItem> items;
        std::string error;
        // The expected return value comes from the error column: an empty error means success, so
        // only the first five rows must parse.
        EXPECT_EQ(ParseLabels(c.text, "set/labels.txt", items, error), *c.error == '\0') << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(items.size(), c.items) << c.what;
    }
    std::vector<LabelledItem> items;
    std::string error;
    // Only the first tab splits a line, so the text keeps its second tab, while the CR before the
    // LF is dropped rather than left at the end of the text.
    ASSERT_TRUE(ParseLabels("a.raw\tx\ty\r\n", "l", items, error));
    EXPECT_EQ(items[0].file, "a.raw");
    EXPECT_EQ(items[0].text, "x\ty");
}

TEST(LabelSet, WrittenFilesReadBackAndFoldersStandForTheirLabelFile) {
    kit_test::TempDir dir;
    const std::vector<LabelledItem> items = {{"000000.raw", "the cat"},
                                             {"000001.raw", "\xE4\xB8\xAD"}};
    std::string error;
    // Given the folder, LabelFileOf names labels.txt inside it, which is the file read back below.
    ASSERT_TRUE(WriteLabelFile(LabelFileOf(dir.Path()), items, error)) << error;
    // Each item is written as its file name, a tab, its text and a single LF, with no header,
    // comment or CR.
    EXPECT_EQ(kit_test::ReadFile(dir.File("labels.txt")),
              "000000.raw\tthe cat\n000001.raw\t\xE4\xB8\xAD\n");
    std::vector<LabelledItem> back;
    ASSERT_TRUE(ReadLabelFile(dir.File("labels.txt"), back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].text, items[1].text);

    // A folder stands for the labels.txt inside it, and a path that already names the label file
    // is returned unchanged.
    EXPECT_EQ(LabelFileOf(dir.Path()), dir.File("labels.txt"));
    EXPECT_EQ(LabelFileOf(dir.File("labels.txt")), dir.File("labels.txt"));
    EXPECT_FALSE(ReadLabelFile(dir.File("absent.txt"), back, error));
    // rfind(x, 0) == 0 holds only when the error starts with "cannot open " followed by the path.
    EXPECT_EQ(error.rfind("cannot open " + dir.File("absent.txt"), 0), 0u) << error;
    // The folder "no" was never made, so the write must fail and the error must name the path it
    // tried.
    EXPECT_FALSE(WriteLabelFile(dir.File("no/labels.txt"), items, error));
    EXPECT_NE(error.find("no/labels.txt"), std::string::npos) << error;

    // The item is found beside its label file. A bare label file name gives a "./" prefix, one at
    // the root gives "/", and an absolute item name is kept as given.
    EXPECT_EQ(ItemPath("set/labels.txt", "a.raw"), "set/a.raw");
    EXPECT_EQ(ItemPath("labels.txt", "a.raw"), "./a.raw");
    EXPECT_EQ(ItemPath("/labels.txt", "a.raw"), "/a.raw");
    EXPECT_EQ(ItemPath("set/labels.txt", "/abs/a.raw"), "/abs/a.raw");
}

}  // namespace
