// Label sets: the "labels.txt" of a data set, "FILE<TAB>TEXT" a line, FILE the name of an ink file
// beside it (raw stroke data or InkML) and TEXT what it says. inkgen and chartrain write them;
// hwr eval and v7train read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hwrtool {

inline constexpr char kLabelFileName[] = "labels.txt";

struct LabelledItem {
    std::string file;  // as written in the label file
    std::string text;  // UTF-8
};

// The items of a label file's text. Lines end in LF or CR LF; empty lines and lines starting with
// '#' are skipped. False with "SOURCE:LINE: ..." for a line without a file name and a tab, or
// one that is not UTF-8 (nothing is guessed); *items then holds the lines before it.
bool ParseLabels(std::string_view text, const std::string &source, std::vector<LabelledItem> &items,
                 std::string &error);
// The text of a label file ("FILE<TAB>TEXT\n" an item).
std::string FormatLabels(const std::vector<LabelledItem> &items);

// Reads, or replaces whole (hwrbase::ReplacingFile), the label file at `path`.
bool ReadLabelFile(const std::string &path, std::vector<LabelledItem> &items, std::string &error);
bool WriteLabelFile(const std::string &path, const std::vector<LabelledItem> &items,
                    std::string &error);

// The label file of a set named on a command line: a folder stands for the labels.txt in it.
std::string LabelFileOf(const std::string &set);
// Where an item's file is: FILE itself when absolute, else FILE in the label file's folder.
std::string ItemPath(const std::string &labelFile, const std::string &file);

}  // namespace hwrtool
