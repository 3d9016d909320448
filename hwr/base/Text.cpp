/*
 * Small string helpers: trimming, lower-casing, splitting, tokenising, prefix tests, hex digit
 * values, number formatting, key=value splitting and range-checked parsing of integers and reals.
 * Trim knows only space, tab, newline and carriage return as blanks, and ToLower changes only the
 * ASCII capitals, so other bytes, UTF-8 sequences among them, pass through unchanged. The two
 * parsers succeed only when the whole text is one number inside the given inclusive bounds.
 */
#include "hwrbase/Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace hwrbase {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// from_chars takes no leading '+'; a sign must be followed by a digit (or '.' for reals).
std::string_view DropPlus(std::string_view text) {
    // Only one leading '+' is dropped, and only when something other than a sign follows: "+5"
    // becomes "5", while "+", "+-5" and "++5" stay as they are and fail to parse.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

}  // namespace

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Empty pieces between adjacent separators are kept, but a trailing separator adds none: "a,,b,"
// gives "a", "", "b", and an empty text gives no pieces at all.
std::vector<std::string> SplitString(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return pieces;
}

// A run of delimiters counts as one and leading or trailing ones are skipped, so " a  b " split on
// " " gives "a" and "b".
std::vector<std::string> Tokenize(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t b = text.find_first_not_of(delimiters, pos);
        if (b == std::string_view::npos)
            break;
        size_t e = text.find_first_of(delimiters, b);
        if (e == std::string_view::npos)
            e = text.size();
        pieces.emplace_back(text.substr(b, e - b));
        pos = e;
    }
    return pieces;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = static_cast<char>(c | 0x20);  // ASCII letters only differ in this bit
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

std::string IntToString(long value) {
    char buf[32];
    // The "%ld" text of any 64-bit long is at most 20 characters.
    std::snprintf(buf, sizeof buf, "%ld", value);
    return buf;
}

std::string DoubleToString(double value) {
    char buf[512];  // "%lf" of 1e308 is 316 characters
    std::snprintf(buf, sizeof buf, "%lf", value);
    return buf;
}

bool SplitKeyValue(std::string_view item, KeyValue *out) {
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
        return false;
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c"; a blank key is refused,
    // an empty value is not.
    std::string key = Trim(item.substr(0, eq));
    if (key.empty())
        return false;
    out->key = std::move(key);
    out->value = Trim(item.substr(eq + 1));
    return true;
}

bool ParseInteger(std::string_view text, long long lo, long long hi, long long *out) {
    text = DropPlus(text);
    long long value = 0;
    const char *end = text.data() + text.size();
    // The whole text must be consumed, so "12x" or a trailing blank fails; a value beyond long
    // long fails through ec before the lo..hi check.
    auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi)
        return false;
    *out = value;
    return true;
}

bool ParseReal(std::string_view text, double lo, double hi, double *out) {
    text = DropPlus(text);
    double value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars accepts "inf" and "nan", so isfinite refuses them explicitly; the range check is
    // inclusive at both ends.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) ||
        !(value >= lo && value <= hi))
        return false;
    *out = value;
    return true;
}

}  // namespace hwrbase
