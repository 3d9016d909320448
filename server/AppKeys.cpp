/*
 * Loads the table from application keys to developer keys out of a text file and answers lookups
 * in it. Load parses into a local map and replaces keys_ only when every line passed, so a failed
 * reload keeps the keys already held. Add and DeveloperKey work on that same map.
 */
#include "AppKeys.h"

#include "hwrbase/FileContents.h"
#include "hwrbase/Text.h"

namespace cloudd {

bool AppKeys::Load(const std::string &path, std::string *error) {
    std::string contents;
    if (!hwrbase::ReadFileContents(path, &contents, error))
        return false;
    std::map<std::string, std::string> keys;
    size_t lineNo = 0;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        // A last line without '\n' runs to the end of the text.
        if (end == std::string::npos)
            end = contents.size();
        const std::string line =
            hwrbase::Trim(std::string_view(contents).substr(start, end - start));
        start = end + 1;
        // Counted for every line, blank and comment ones too, so error positions match the file.
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> words = hwrbase::Tokenize(line, " \t");
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        if (words.size() != 2) {
            *error = where + "a line holds an application key and its developer key";
            return false;
        }
        // emplace keeps the first pair and reports a repeated key instead of overwriting it.
        if (!keys.emplace(words[0], words[1]).second) {
            *error = where + "application key " + words[0] + " is given twice";
            return false;
        }
    }
    keys_ = std::move(keys);
    return true;
}

bool AppKeys::Add(const std::string &appKey, const std::string &developerKey) {
    // An existing pair is never replaced.
    return keys_.emplace(appKey, developerKey).second;
}

bool AppKeys::DeveloperKey(const std::string &appKey, std::string *developerKey) const {
    auto it = keys_.find(appKey);
    // *developerKey is left untouched for an unknown key.
    if (it == keys_.end())
        return false;
    *developerKey = it->second;
    return true;
}

}  // namespace cloudd
