/*
 * Parses an initialisation file's text into lines, answers lookups and edits it in memory, then
 * writes it back whole. ProfileText keeps each line without its end, plus the line-end style and
 * whether the text ended with one, so Text gives untouched lines back byte for byte.
 * GetPrivateProfileInt reads a file through Get and ProfileValueToInt. WritePrivateProfileStrings
 * applies every Set to one ProfileText before the file is replaced once.
 */
#include "PrivateProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "ReplaceFile.h"
#include "Text.h"

namespace {

constexpr size_t kIntValueChars = 29;  // the reader's buffer holds 30 characters with the zero

// Blanks and tabs only, as the platform's reader trims names and values: a carriage return or
// other control character that a value carries stays part of it (app_base's Trim would drop it).
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The name of a "[section]" line, if it is one.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // The last ']' closes the name, and a missing one takes the rest: "[ Main ] x" gives "Main".
    size_t close = line.rfind(']');
    return Trim(close == std::string_view::npos ? line : line.substr(0, close));
}

// Splits a "key=value" line; false for comments, blank lines and lines without '='.
bool SplitEntry(std::string_view line, std::string_view *key, std::string_view *value) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // The first '=' splits the line, so a value may hold more: "a = b=c" gives key "a" and value
    // "b=c".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(t.substr(0, eq));
    *value = Trim(t.substr(eq + 1));
    return true;
}

// Keeps a key or value on one line, so Set never adds lines that Get would read as separate
// entries.
std::string StripLineBreaks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

}  // namespace

ProfileText::ProfileText(std::string_view text) {
    // CR LF when the text has any, or has no LF at all (an empty or one-line text); otherwise LF.
    m_eol = text.find("\r\n") != std::string_view::npos || text.find('\n') == std::string_view::npos
                ? "\r\n"
                : "\n";
    m_finalEol = text.empty() || text.back() == '\n';
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Carriage returns at the end of a line are line-break material, never part of a value
        // (a file may end in one, or carry several before its line feed): kept, they would be
        // read back differently once the file is written again.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_lines.emplace_back(line);
        // A final LF ends the loop without an empty last line: "a\nb\n" gives two lines with
        // m_finalEol set, and Text writes the same bytes back.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    }
}

std::optional<std::string> ProfileText::Get(std::string_view section, std::string_view key) const {
    bool inSection = false, seenSection = false;
    for (const std::string &line : m_lines) {
        if (auto name = SectionName(line)) {
            if (inSection)
                return std::nullopt;  // only the first matching section counts
            inSection = !seenSection && appbase::EqualIgnoringAsciiCase(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        std::string_view k, v;
        // Lines before the first header belong to no section and never match.
        if (!inSection || !SplitEntry(line, &k, &v) || !appbase::EqualIgnoringAsciiCase(k, key))
            continue;
        // Only a matching pair comes off: 'x' gives x, while a value opened by ' and closed by "
        // stays as it is.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return std::nullopt;
}

void ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string entry = StripLineBreaks(key) + "=" + StripLineBreaks(value);
    size_t sectionLine = m_lines.size();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        auto name = SectionName(m_lines[i]);
        if (name && appbase::EqualIgnoringAsciiCase(*name, section)) {
            sectionLine = i;
            break;
        }
    }
    if (sectionLine == m_lines.size()) {
        // A blank line separates the new section from non-blank text before it; the text then ends
        // with a line break.
        if (!m_lines.empty() && !Trim(m_lines.back()).empty())
            m_lines.emplace_back();
        m_lines.push_back("[" + StripLineBreaks(section) + "]");
        m_lines.push_back(entry);
        m_finalEol = true;
        return;
    }
    size_t insertAt = sectionLine + 1;  // after the last non-blank line of the section
    for (size_t i = sectionLine + 1; i < m_lines.size(); ++i) {
        if (SectionName(m_lines[i]))
            break;
        std::string_view k, v;
        if (SplitEntry(m_lines[i], &k, &v) && appbase::EqualIgnoringAsciiCase(k, key)) {
            // The key keeps its spelling from the file, but the spaces around '=' go: "Size = 3"
            // set to 5 becomes "Size=5".
            m_lines[i] = std::string(k) + "=" + StripLineBreaks(value);
            return;
        }
        // Blank lines after the last entry stay after the new one, keeping the gap before the next
        // header.
        if (!Trim(m_lines[i]).empty())
            insertAt = i + 1;
    }
    if (insertAt == m_lines.size())
        m_finalEol = true;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
}

std::string ProfileText::Text() const {
    std::string out;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i];
        // Every line but the last gets a line end; the last gets one only if the text had one.
        if (i + 1 < m_lines.size() || m_finalEol)
            out += m_eol;
    }
    return out;
}

int ProfileValueToInt(std::string_view value, int defaultValue) {
    // Only an empty value gives the default; blanks alone give 0.
    if (value.empty())
        return defaultValue;
    value = value.substr(0, kIntValueChars);
    size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ')
        ++i;
    bool minus = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        minus = value[i++] == '-';
    unsigned base = 10;
    // A '0' followed by x, o or b picks the base and is skipped: "0x1F" gives 31. A lone "0", or
    // "0z", stays decimal and gives 0.
    if (i + 1 < value.size() && value[i] == '0') {
        char p = value[i + 1];
        base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    std::uint32_t total = 0;
    for (; i < value.size(); ++i) {
        char c = value[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                    : c >= 'a' && c <= 'z' ? c - 'a' + 10
                                           : -1;
        // Letters count as digits 10 to 35, but only below the base, so "12ab" gives 12.
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            break;
        total = total * base + static_cast<std::uint32_t>(digit);
    }
    // Negation happens in unsigned arithmetic: "-5" gives 4294967291, which converts back to -5.
    return static_cast<int>(minus ? 0u - total : total);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string &path) {
    // Binary, so carriage returns reach ProfileText, which strips them from line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return defaultValue;
    std::stringstream text;
    text << in.rdbuf();
    std::optional<std::string> value = ProfileText(text.str()).Get(section, key);
    return value ? ProfileValueToInt(*value, defaultValue) : defaultValue;
}

bool WritePrivateProfileStrings(std::string_view section,
                                const std::vector<std::pair<std::string, std::string>> &values,
                                const std::string &path) {
    std::string old;
    // A new file gets 0644; an existing one keeps its permission bits.
    mode_t mode = 0644;
    {
        std::ifstream in(path, std::ios::binary);
        // A missing file leaves the text empty, so the result uses CR LF line ends.
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            old = text.str();
        }
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            mode = st.st_mode & 07777;
    }
    ProfileText profile(old);
    for (const auto &[key, value] : values)
        profile.Set(section, key, value);
    std::string text = profile.Text();

    return appbase::ReplaceFile(path, text, mode) == 0;
}
