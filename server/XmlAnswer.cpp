/*
 * Writes the service's XML answers: each starts with kHead, puts the result code first through
 * Element and ends with kTail. Element escapes its text with XmlText, or wraps a text made only of
 * blanks in CDATA. XmlText turns any input into well-formed character data. Invalid UTF-8 is read
 * byte by byte, and characters that XML forbids become the replacement character. Markup
 * characters become entities, and tabs, line ends and edge or repeated spaces become character
 * references that a blank-folding reader keeps.
 */
#include "XmlAnswer.h"

#include "ConfirmStore.h"
#include "hwrbase/Utf.h"
#include "protocol/CloudProtocol.h"

namespace cloudd {

namespace {

constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Response>";
constexpr char kTail[] = "</Response>";

// False on an empty text, so an empty text gives an empty element; since only blanks reach CDATA,
// "]]>" cannot appear inside it.
bool AllBlank(const std::string &text) {
    return !text.empty() && text.find_first_not_of(" \t\n\r") == std::string::npos;
}

void Element(std::string *out, const char *name, const std::string &text) {
    *out += '<';
    *out += name;
    *out += '>';
    // An XML reader that folds blanks drops a text of blanks alone, however it is written, but
    // keeps character data as it stands.
    if (AllBlank(text))
        *out += "<![CDATA[" + text + "]]>";
    else
        *out += XmlText(text);
    *out += "</";
    *out += name;
    *out += '>';
}

bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string XmlText(std::string_view text) {
    std::u32string cps;
    if (!hwrbase::Utf8ToUtf32(text, &cps)) {
        // Candidates come from the kit as UTF-8; anything else is shown, not passed on.
        cps.clear();
        // Each ASCII byte is kept and every other byte becomes U+FFFD, so nothing undecodable
        // reaches the output.
        for (unsigned char c : text)
            cps.push_back(c < 0x80 ? c : hwrbase::kReplacementChar);
    }
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        // These are the XML 1.0 character ranges; U+0001, for example, becomes U+FFFD.
        const bool xmlChar = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) ||
                             (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!xmlChar)
            c = hwrbase::kReplacementChar;
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case ' ':
                // A space is written as a reference at the start, at the end or after another
                // blank: "a  b " gives "a &#32;b&#32;".
                if (i == 0 || i + 1 == cps.size() || IsBlank(cps[i - 1]))
                    out += "&#32;";
                else
                    out += ' ';
                break;
            default:
                hwrbase::AppendUtf8(c, &out);
                break;
        }
    }
    return out;
}

std::string RecognitionAnswer(const std::string &token, const std::vector<Candidate> &candidates) {
    std::string out = kHead;
    Element(&out, cloudproto::kResCodeElement, cloudproto::kSuccess);
    Element(&out, cloudproto::kResultTokenElement, token);
    Element(&out, cloudproto::kResultCountElement, std::to_string(candidates.size()));
    // Each candidate gets a text element and, only when it has values, an offset element made by
    // JoinValues.
    for (const Candidate &c : candidates) {
        out += "<";
        out += cloudproto::kResultElement;
        out += ">";
        Element(&out, cloudproto::kTextElement, c.text);
        if (!c.values.empty())
            Element(&out, cloudproto::kOffsetElement, JoinValues(c.values));
        out += "</";
        out += cloudproto::kResultElement;
        out += ">";
    }
    return out + kTail;
}

std::string ConfirmationAnswer() {
    std::string out = kHead;
    Element(&out, cloudproto::kResCodeElement, cloudproto::kSuccess);
    return out + kTail;
}

std::string FailureAnswer(const char *resCode, const std::string &message) {
    std::string out = kHead;
    Element(&out, cloudproto::kResCodeElement, resCode);
    Element(&out, "ErrorMessage", message);
    return out + kTail;
}

}  // namespace cloudd
