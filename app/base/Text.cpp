/*
 * ASCII-only text helpers: trimming views, case mapping into copies, case-blind comparison and
 * splitting of key=value items. Only the letters A-Z and a-z are ever changed or folded.
 */
#include "Text.h"

namespace appbase {

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // The result views the caller's text, which must outlive it.
    return text;
}

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = LowerAscii(c);
    return out;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = UpperAscii(c);
    return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool SplitKeyValue(std::string_view item, std::string_view *key, std::string_view *value) {
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(item.substr(0, eq));
    *value = Trim(item.substr(eq + 1));
    // Only the first '=' splits, so "a = b=c" gives key "a" and value "b=c". Key and value are
    // written even when this returns false for an empty key, as in " = x".
    return !key->empty();
}

}  // namespace appbase
