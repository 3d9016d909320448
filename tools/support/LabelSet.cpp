/*
 * Reads and writes label files, one "FILE<TAB>TEXT" item per line, and resolves where a set's
 * label file and its items' ink files are. ParseLabels turns text into items and FormatLabels does
 * the reverse. ReadLabelFile and WriteLabelFile wrap these around hwrbase's file reading and
 * whole-file replacement.
 */
#include "hwrtool/LabelSet.h"

#include <sys/stat.h>

#include "hwrbase/FileContents.h"
#include "hwrbase/ReplacingFile.h"
#include "hwrbase/Utf.h"

namespace hwrtool {

bool ParseLabels(std::string_view text, const std::string &source, std::vector<LabelledItem> &items,
                 std::string &error) {
    // Cleared first, so that on failure items holds only the lines before the refused one.
    items.clear();
    size_t lineNo = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Past a final LF, at equals the size and the loop ends, so a trailing newline adds no
        // empty line, while a last line without LF is still read.
        at = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        // lineNo also counts skipped lines, so the number matches the line in the file.
        const std::string where = source + ":" + std::to_string(lineNo) + ": ";
        const size_t tab = line.find('\t');
        // A tab at 0 means an empty file name. Only the first tab splits the line, so later tabs
        // stay in TEXT, and an empty TEXT ("a.ink\t") is accepted.
        if (tab == std::string_view::npos || tab == 0) {
            error = where + "expected FILE<TAB>TEXT";
            return false;
        }
        if (!hwrbase::IsValidUtf8(line)) {
            error = where + "not UTF-8 text";
            return false;
        }
        items.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    return true;
}

std::string FormatLabels(const std::vector<LabelledItem> &items) {
    std::string out;
    for (const LabelledItem &it : items)
        out += it.file + '\t' + it.text + '\n';
    return out;
}

bool ReadLabelFile(const std::string &path, std::vector<LabelledItem> &items, std::string &error) {
    std::string text;
    // The read error is passed on as it stands.
    if (!hwrbase::ReadFileContents(path, &text, &error))
        return false;
    return ParseLabels(text, path, items, error);
}

bool WriteLabelFile(const std::string &path, const std::vector<LabelledItem> &items,
                    std::string &error) {
    hwrbase::ReplaceFailure failure;
    if (hwrbase::ReplaceFileContents(path, FormatLabels(items), &failure))
        return true;
    error = failure.Describe(path);
    return false;
}

std::string LabelFileOf(const std::string &set) {
    struct stat st;
    // A path that stat cannot reach, or a plain file, is returned unchanged and taken as the label
    // file itself.
    if (::stat(set.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return set + "/" + kLabelFileName;
    return set;
}

std::string ItemPath(const std::string &labelFile, const std::string &file) {
    if (!file.empty() && file[0] == '/')
        return file;
    // For "sets/a/labels.txt" and "x.ink" this gives "sets/a/x.ink"; for "labels.txt" it gives
    // "./x.ink".
    const size_t slash = labelFile.rfind('/');
    return (slash == std::string::npos ? std::string(".") : labelFile.substr(0, slash)) + "/" +
           file;
}

}  // namespace hwrtool
