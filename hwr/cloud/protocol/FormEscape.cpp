/*
 * Escapes and unescapes values of the confirmation form and splits a form body into a
 * name-to-value map, each name and value passing through UnescapeFormValue.
 */
#include "FormEscape.h"

#include "hwrbase/Text.h"

namespace cloudproto {

namespace {

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string EscapeFormValue(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three bytes per input byte is the most any byte can take, so the string never has to grow
    // again.
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // The high and low four bits pick the two digits, so ',' (0x2C) becomes "%2C".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool UnescapeFormValue(std::string_view text, std::string *out) {
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            s.push_back(' ');
        } else if (c == '%') {
            // A '%' needs two more characters after it: "%4" at the end of the text fails, "%41"
            // passes.
            if (i + 2 >= text.size())
                return false;
            const int hi = hwrbase::HexDigitValue(text[i + 1]);
            const int lo = hwrbase::HexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            s.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            s.push_back(c);
        }
    }
    *out = std::move(s);
    return true;
}

bool ParseForm(std::string_view body, std::map<std::string, std::string> *fields) {
    std::map<std::string, std::string> parsed;
    size_t start = 0;
    // The <= lets the text after the last '&', or the whole body when there is none, be read; an
    // empty body or a trailing '&' only gives an empty piece, which is skipped.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view piece = body.substr(start, end - start);
        if (!piece.empty()) {
            const size_t eq = piece.find('=');
            std::string name, value;
            // A piece without '=' becomes a name with an empty value.
            if (!UnescapeFormValue(piece.substr(0, eq), &name))
                return false;
            if (eq != std::string_view::npos && !UnescapeFormValue(piece.substr(eq + 1), &value))
                return false;
            parsed[name] = std::move(value);
        }
        start = end + 1;
    }
    *fields = std::move(parsed);
    return true;
}

}  // namespace cloudproto
