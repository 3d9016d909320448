#include "AnswerXml.h"

#include <cstring>

#include "hwrbase/Utf.h"

namespace hwrcloud {

bool AnswerXml::Parse(const char *text) {
    doc_.Clear();
    // TinyXML steps over a UTF-8 character by its lead byte's length, past the end of the text
    // when the character is cut short: what is not UTF-8 is refused before it gets there.
    if (!text || !hwrbase::IsValidUtf8(text) || !DepthWithin(text, kMaxDepth))
        return false;
    doc_.Parse(text, nullptr, TIXML_ENCODING_UTF8);
    return doc_.RootElement() != nullptr;
}

bool AnswerXml::ChildText(const TiXmlElement *parent, const char *name, std::string *text) {
    if (!parent)
        return false;
    const TiXmlElement *child = parent->FirstChildElement(name);
    if (!child)
        return false;
    const char *t = child->GetText();
    *text = t ? t : "";
    return true;
}

bool AnswerXml::DepthWithin(const char *text, int limit) {
    const char *p = text;
    int depth = 0;
    auto skipPast = [&](const char *from, const char *marker) -> const char * {
        const char *at = strstr(from, marker);
        return at ? at + strlen(marker) : nullptr;
    };
    while ((p = strchr(p, '<')) != nullptr) {
        if (strncmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (strncmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = skipPast(p + 2, "?>");
        } else if (p[1] == '!') {
            p = skipPast(p + 2, ">");
        } else if (p[1] == '/') {
            if (depth > 0)
                --depth;
            p = skipPast(p + 2, ">");
        } else {
            // A start tag: up to its '>' outside quoted values; "/>" closes it at once.
            const char *q = p + 1;
            char quote = 0;
            while (*q && (quote || *q != '>')) {
                if (quote) {
                    if (*q == quote)
                        quote = 0;
                } else if (*q == '"' || *q == '\'') {
                    quote = *q;
                }
                ++q;
            }
            if (!*q)
                return true;  // an unfinished tag: TinyXML refuses it without going deeper
            if (q[-1] != '/' && ++depth > limit)
                return false;
            p = q + 1;
        }
        if (!p)
            return true;
    }
    return true;
}

}  // namespace hwrcloud
