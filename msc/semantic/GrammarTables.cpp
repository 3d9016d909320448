/*
 * Loads the phrase tables of the grammar from tab-separated data files, one table per file.
 * ReadWhole and SplitLines turn a file into lines, and Split cuts a line into trimmed fields.
 * ReadGazetteer takes place-name rows of exactly seven fields, gives each kind a weight and adds
 * the name with its other forms. ReadLexicon takes rows of phrases with an optional value and
 * weight, and refuses a phrase that already stands for another value.
 */
#include "GrammarReader.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "NormalText.h"
#include "Text.h"

namespace msc::semantic {

namespace {

// 8 << 20 is 8,388,608 bytes.
constexpr size_t kMaxFileBytes = 8 << 20;

}  // namespace

bool ReadWhole(const std::string &path, std::string *text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    // An oversized file is still read whole; only then is it refused, with its text left in *text.
    return text->size() <= kMaxFileBytes;
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Drops the '\r' of CRLF line ends. getline drops the '\n', so a text ending in '\n'
        // yields no empty last line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        // When no separator is left, at - start is far past the end and substr stops at the text's
        // end. Empty fields are kept: "a||b" gives three parts, the middle one empty, and an empty
        // text gives one empty part.
        parts.emplace_back(appbase::Trim(text.substr(start, at - start)));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// A gazetteer as tools/semantic/build-gazetteer.mjs writes it: name, kind, province, other
// written forms, reading, English names, "shared".
bool GrammarReader::ReadGazetteer(const std::string &file, PhraseTable *table) {
    std::string text;
    if (!ReadWhole(dir_ + "/" + file, &text))
        return Fail(Where() + ": " + file, 0, "cannot be read");
    std::vector<std::string> lines = SplitLines(text);
    size_t rows = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty() || lines[i][0] == '#')
            continue;
        const int line = static_cast<int>(i + 1);
        std::vector<std::string> f = Split(lines[i], '\t');
        // The fields are trimmed by Split, so a row of seven fields with empty ones still counts
        // as seven.
        if (f.size() != 7)
            return Fail(file, line,
                        "expected 7 fields separated by tabs, found " + std::to_string(f.size()));
        float weight = 0;
        if (f[1] == "municipality" || f[1] == "region" || f[1] == "prefecture")
            weight = 1.0f;
        else if (f[1] == "province")
            weight = 0.9f;
        else if (f[1] == "county")
            weight = 0.6f;
        else
            return Fail(file, line, "unknown kind '" + f[1] + "'");
        if (f[0].empty() || NormalisePhrase(f[0]).empty())
            return Fail(file, line, "the name is empty");
        PhraseTable::Entry entry{f[0], weight, file + ":" + std::to_string(line)};
        std::vector<std::string> phrases{f[0]};
        for (const std::string &form : Split(f[3], '|'))
            phrases.push_back(form);
        // The reading and its blank-free form are added unless the seventh field is "shared".
        // Example: a reading "bei jing" adds "bei jing" and "beijing".
        if (f[6] != "shared") {
            phrases.push_back(f[4]);
            std::string joined;
            for (char c : f[4])
                if (c != ' ')
                    joined += c;
            phrases.push_back(joined);
        }
        for (const std::string &english : Split(f[5], '|')) {
            phrases.push_back(english);
            std::string joined;
            // Blanks and apostrophes go, so "New York" also adds "NewYork", which normalises to
            // "newyork".
            for (char c : english)
                if (c != ' ' && c != '\'')
                    joined += c;
            phrases.push_back(joined);
        }
        for (const std::string &phrase : phrases) {
            std::u32string normal = NormalisePhrase(phrase);
            // Add's result is ignored, so a phrase already in the table for another value keeps
            // the first entry.
            if (!normal.empty())
                table->Add(normal, entry);  // the first division keeps a shared form
        }
        ++rows;
    }
    if (rows == 0)
        return Fail(file, 0, "has no row");
    // Set only when at least one row was read.
    table->placeNames = true;
    return true;
}

// "PHRASE|PHRASE...<TAB>VALUE<TAB>WEIGHT"; the value defaults to the first phrase, the weight
// to 1.
bool GrammarReader::ReadLexicon(const std::string &file, PhraseTable *table) {
    std::string text;
    if (!ReadWhole(dir_ + "/" + file, &text))
        return Fail(Where() + ": " + file, 0, "cannot be read");
    std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Blank and comment lines are judged on the trimmed line; the fields come from the
        // untrimmed line, which Split trims field by field.
        std::string_view l = appbase::Trim(lines[i]);
        if (l.empty() || l[0] == '#')
            continue;
        const int line = static_cast<int>(i + 1);
        std::vector<std::string> f = Split(lines[i], '\t');
        if (f.size() > 3)
            return Fail(file, line, "expected at most 3 fields separated by tabs");
        std::vector<std::string> phrases = Split(f[0], '|');
        PhraseTable::Entry entry;
        // Split always yields at least one field, so f[0] and phrases[0] exist even on a line
        // without tabs.
        entry.value = f.size() > 1 && !f[1].empty() ? f[1] : phrases[0];
        entry.where = file + ":" + std::to_string(line);
        if (f.size() > 2 && !f[2].empty()) {
            char *end = nullptr;
            entry.weight = std::strtof(f[2].c_str(), &end);
            // Both trailing characters ("1x") and an out-of-range value fail; NaN fails too, since
            // the comparisons are false. "0.5" passes and "11" fails.
            if (*end != '\0' || !(entry.weight > 0 && entry.weight <= 10))
                return Fail(file, line, "the weight must be a number above 0, at most 10");
        }
        for (const std::string &phrase : phrases) {
            std::u32string normal = NormalisePhrase(phrase);
            if (normal.empty())
                return Fail(file, line, "an empty phrase");
            const PhraseTable::Entry *old = nullptr;
            // The same phrase with the same value, on another line, is accepted.
            if (!table->Add(normal, entry, &old))
                return Fail(file, line,
                            "'" + phrase + "' already stands for '" + old->value + "' (" +
                                old->where + ")");
        }
    }
    return true;
}

}  // namespace msc::semantic
