#include "Text.h"

namespace appbase {

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SplitKeyValue(std::string_view item, std::string_view *key, std::string_view *value) {
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
        return false;
    *key = Trim(item.substr(0, eq));
    *value = Trim(item.substr(eq + 1));
    return !key->empty();
}

}  // namespace appbase
