// InkML reading and writing: a small XML scanner for the elements ink files use (traces, trace
// groups, trace formats, the transcription), tolerant of what it does not need (namespaces,
// comments, other annotations).
#include "hwrtool/InkML.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "hwrbase/Text.h"
#include "hwrbase/Utf.h"

namespace hwrtool {
namespace {

// Produced by Scanner::ReadTag. Attributes are keyed by local name, so a repeated name keeps its
// last value.
struct Tag {
    std::string name;  // local name, without a namespace prefix
    std::map<std::string, std::string> attributes;
    bool closing = false;
    bool selfClosing = false;
};

// Cuts at the first colon. For example, "inkml:trace" becomes "trace".
std::string LocalName(const std::string &qualified) {
    size_t colon = qualified.find(':');
    return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Walks a document: calls onTag for each start or end tag and onText for text between tags
// (with `cdata` true for the inside of a CDATA section, which holds no references).
class Scanner {
  public:
    // Keeps a reference to text, so the string must outlive the scanner.
    explicit Scanner(const std::string &text) : s_(text) {}

    template <class OnTag, class OnText>
    bool Run(OnTag onTag, OnText onText, std::string &error) {
        while (pos_ < s_.size()) {
            size_t lt = s_.find('<', pos_);
            if (lt == std::string::npos)
                lt = s_.size();
            // Text between tags reaches onText as written, with references not decoded.
            if (lt > pos_)
                onText(s_.substr(pos_, lt - pos_), false);
            pos_ = lt;
            if (pos_ >= s_.size())
                break;
            // Comments and processing instructions are skipped. If one is unterminated, the skip
            // runs to the end of the document.
            if (Skip("<!--", "-->") || Skip("<?", "?>"))
                continue;
            // CDATA is tested before the general "<!" skip, which would otherwise swallow it up to
            // the first '>'.
            if (s_.compare(pos_, 9, "<![CDATA[") == 0) {
                size_t end = s_.find("]]>", pos_ + 9);
                if (end == std::string::npos)
                    return Fail("unterminated CDATA", error);
                onText(s_.substr(pos_ + 9, end - pos_ - 9), true);
                pos_ = end + 3;
                continue;
            }
            if (Skip("<!", ">"))
                continue;
            Tag tag;
            if (!ReadTag(tag, error))
                return false;
            // onTag can stop the scan by returning false with its own message in error.
            if (!onTag(tag, error))
                return false;
        }
        return true;
    }

  private:
    bool Fail(const char *what, std::string &error) {
        error = std::string(what) + " at byte " + std::to_string(pos_);
        return false;
    }

    // When the text at pos_ does not start with open, returns false and leaves pos_ unmoved.
    bool Skip(const char *open, const char *close) {
        if (s_.compare(pos_, strlen(open), open) != 0)
            return false;
        size_t end = s_.find(close, pos_ + strlen(open));
        pos_ = end == std::string::npos ? s_.size() : end + strlen(close);
        return true;
    }

    bool ReadTag(Tag &tag, std::string &error) {
        ++pos_;  // '<'
        if (pos_ < s_.size() && s_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        size_t start = pos_;
        while (pos_ < s_.size() && !IsSpace(s_[pos_]) && s_[pos_] != '>' && s_[pos_] != '/')
            ++pos_;
        if (pos_ == start)
            return Fail("element without a name", error);
        tag.name = LocalName(s_.substr(start, pos_ - start));
        for (;;) {
            while (pos_ < s_.size() && IsSpace(s_[pos_]))
                ++pos_;
            if (pos_ >= s_.size())
                return Fail("unterminated tag", error);
            if (s_[pos_] == '>') {
                ++pos_;
                return true;
            }
            if (s_[pos_] == '/') {
                if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '>')
                    return Fail("stray '/'", error);
                tag.selfClosing = true;
                pos_ += 2;
                return true;
            }
            size_t nameStart = pos_;
            while (pos_ < s_.size() && s_[pos_] != '=' && !IsSpace(s_[pos_]) && s_[pos_] != '>' &&
                   s_[pos_] != '/') {
                ++pos_;
            }
            std::string name = LocalName(s_.substr(nameStart, pos_ - nameStart));
            while (pos_ < s_.size() && IsSpace(s_[pos_]))
                ++pos_;
            if (pos_ >= s_.size() || s_[pos_] != '=')
                return Fail("attribute without value", error);
            ++pos_;
            while (pos_ < s_.size() && IsSpace(s_[pos_]))
                ++pos_;
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
                return Fail("unquoted attribute value", error);
            }
            // The attribute value is taken as written, with no reference decoding.
            char quote = s_[pos_++];
            size_t end = s_.find(quote, pos_);
            if (end == std::string::npos)
                return Fail("unterminated attribute value", error);
            tag.attributes[name] = s_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
    }

    const std::string &s_;
    size_t pos_ = 0;
};

// One channel's decoding state for difference-coded traces.
struct Channel {
    // '!' means explicit values, '\'' first differences and '"' second differences. The mode
    // sticks to the channel until a later token changes it.
    char mode = '!';
    double value = 0, velocity = 0;
    bool started = false;
};

// Parses one value token with its optional mode prefix into the channel's absolute value.
bool DecodeValue(const std::string &token, Channel &ch, double &out) {
    // Worked example on a fresh channel: "10" gives value 10. Then "'2" sets velocity 2 and gives
    // 12. Then "3", still in ' mode, gives velocity 3 and value 15. Then "\"1" raises velocity to
    // 4 and gives 19.
    size_t i = 0;
    while (i < token.size() && (token[i] == '!' || token[i] == '\'' || token[i] == '"')) {
        ch.mode = token[i++];
    }
    std::string number = token.substr(i);
    // "*" fails on a channel that has no value yet.
    if (number == "*") {  // the previous value again
        out = ch.value;
        return ch.started;
    }
    char *end = nullptr;
    double v = strtod(number.c_str(), &end);
    // Rejects an empty number, trailing characters, infinity and NaN.
    if (number.empty() || *end != '\0' || !std::isfinite(v))
        return false;
    // A channel's first value is taken as explicit whatever its prefix, since there is no earlier
    // value to add it to.
    if (!ch.started || ch.mode == '!') {
        if (ch.started)
            ch.velocity = v - ch.value;
        ch.value = v;
    } else if (ch.mode == '\'') {
        ch.velocity = v;
        ch.value += v;
    } else {
        ch.velocity += v;
        ch.value += ch.velocity;
    }
    ch.started = true;
    out = ch.value;
    // Far beyond any digitiser; also keeps accumulated differences finite.
    return std::fabs(ch.value) <= 1e9 && std::fabs(ch.velocity) <= 1e9;
}

struct RealPoint {
    double x, y;
};

bool ParseTrace(const std::string &text, size_t xIndex, size_t yIndex,
                std::vector<RealPoint> &points, std::string &error) {
    // Only channels up to the higher of the X and Y indexes are decoded. Later tokens in a point
    // are ignored.
    std::vector<Channel> channels(std::max(xIndex, yIndex) + 1);
    size_t start = 0;
    // The <= test lets text without a trailing comma still yield its last piece. Once start passes
    // the end, the loop stops.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        std::string piece = text.substr(start, comma - start);
        start = comma + 1;
        std::vector<std::string> tokens;
        size_t i = 0;
        while (i < piece.size()) {
            while (i < piece.size() && IsSpace(piece[i]))
                ++i;
            size_t b = i;
            while (i < piece.size() && !IsSpace(piece[i]))
                ++i;
            if (i > b)
                tokens.push_back(piece.substr(b, i - b));
        }
        if (tokens.empty())
            continue;
        // For example, with Y at index 2, a point needs at least three tokens.
        if (tokens.size() <= std::max(xIndex, yIndex)) {
            error = "trace point '" + piece + "' lacks the X or Y channel";
            return false;
        }
        double x = 0, y = 0;
        bool ok = true;
        for (size_t c = 0; c < channels.size() && ok; ++c) {
            double v = 0;
            // "?", "T" and "F" leave the channel state unchanged. A "?" in X or Y is still
            // rejected below.
            if (tokens[c] == "?" || tokens[c] == "T" || tokens[c] == "F")
                continue;
            ok = DecodeValue(tokens[c], channels[c], v);
            if (c == xIndex)
                x = v;
            if (c == yIndex)
                y = v;
        }
        if (!ok || tokens[xIndex] == "?" || tokens[yIndex] == "?") {
            error = "bad trace point '" + piece + "'";
            return false;
        }
        points.push_back({x, y});
    }
    return true;
}

// Character data with its references decoded: the five entities and &#N; / &#xN;. A reference
// that is none of these stays as written.
std::string DecodeReferences(const std::string &s) {
    static const std::pair<const char *, char> kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"amp", '&'}};
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Treated as a reference only when a ';' follows within 12 characters of the '&'.
        const size_t semi = s[i] == '&' ? s.find(';', i) : std::string::npos;
        if (semi == std::string::npos || semi - i > 12) {
            out.push_back(s[i]);
            continue;
        }
        const std::string name = s.substr(i + 1, semi - i - 1);
        bool known = false;
        for (auto [entity, c] : kEntities)
            if (name == entity) {
                out.push_back(c);
                known = true;
            }
        long long cp = 0;
        if (!known && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits = name.substr(hex ? 2 : 1);
            char *end = nullptr;
            cp = digits.empty() || digits[0] == '-' || digits[0] == '+'
                     ? -1
                     : std::strtoll(digits.c_str(), &end, hex ? 16 : 10);
            // Accepts code points 1 to 0x10FFFF outside the surrogate range, with every digit
            // consumed. For example, "&#0;" and "&#x41z;" stay as written.
            if (cp > 0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && end && !*end) {
                hwrbase::AppendUtf8(static_cast<char32_t>(cp), &out);
                known = true;
            }
        }
        if (!known) {
            out.push_back(s[i]);
            continue;
        }
        // Continues after the ';' of a decoded reference.
        i = semi;
    }
    return out;
}

// Runs of white space made one space, the ends trimmed.
std::string CollapseSpace(const std::string &text) {
    std::string out;
    for (char c : text) {
        const bool space = IsSpace(c);
        // Leading white space is dropped here, and trailing white space by Trim.
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(space ? ' ' : c);
    }
    return hwrbase::Trim(out);
}

// Fits the coordinates into 0..32000 (see ParseInkML).
void Fit(const std::vector<std::vector<RealPoint>> &traces, Ink &ink) {
    // Shifts negative coordinates to 0, shrinks anything beyond 32000, and blows up small
    // fractional drawings. Scaling is uniform, so the aspect ratio is kept.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    bool fractional = false;
    for (const auto &t : traces) {
        for (const RealPoint &p : t) {
            fractional = fractional || p.x != std::floor(p.x) || p.y != std::floor(p.y);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    ink.strokes.clear();
    // With no points at all, the ink is left with no strokes.
    if (!std::isfinite(minX))
        return;
    // Only a negative minimum is moved to 0. Positive offsets from the origin stay and count
    // towards extent.
    const double shiftX = minX < 0 ? -minX : 0, shiftY = minY < 0 ? -minY : 0;
    const double extent = std::max(maxX + shiftX, maxY + shiftY);
    const double span = std::max(maxX - minX, maxY - minY);
    double scale = 1;
    if (extent > 32000) {
        scale = 32000 / extent;
    } else if (fractional && span > 0 && span < 256) {
        scale = 1000 / span;
        if (scale * extent > 32000)
            scale = 32000 / extent;
    }
    for (const auto &t : traces) {
        InkStroke stroke;
        for (const RealPoint &p : t) {
            stroke.push_back({static_cast<int>(std::lround((p.x + shiftX) * scale)),
                              static_cast<int>(std::lround((p.y + shiftY) * scale))});
        }
        // Traces never reach here empty, because ParseInkML only keeps traces that have points.
        if (!stroke.empty())
            ink.strokes.push_back(std::move(stroke));
    }
}

}  // namespace

// The Scanner's two callbacks gather state as the document streams past: the transcription text,
// the channel positions of X and Y, and each pen-down trace's points. Fit then converts the
// collected points into integer strokes.
bool ParseInkML(const std::string &text, Ink &ink, std::string &error, std::string *truth) {
    ink.strokes.clear();
    // The transcription: collected from its start tag to its end tag, once.
    enum { kNotYet, kInside, kDone } annotation = kNotYet;
    int annotationDepth = 0;
    std::string annotationText;
    size_t xIndex = 0, yIndex = 1;
    bool formatSeen = false, inFormat = false, inTrace = false, sawInk = false;
    size_t channelCount = 0;
    std::string traceText;
    std::vector<std::vector<RealPoint>> traces;
    bool penUp = false;
    Scanner scanner(text);
    auto onTag = [&](const Tag &tag, std::string &err) {
        if (tag.name == "ink" && !tag.closing)
            sawInk = true;
        if (tag.name == "annotation" && !tag.selfClosing) {
            if (annotation == kInside) {
                // Nested annotation tags are counted, so collection ends only at the
                // transcription's own closing tag.
                annotationDepth += tag.closing ? -1 : 1;
                if (annotationDepth == 0)
                    annotation = kDone;
            } else if (annotation == kNotYet && !tag.closing) {
                auto type = tag.attributes.find("type");
                // Only an annotation whose type is truth or transcription is collected. The first
                // such one wins.
                if (type != tag.attributes.end() &&
                    (type->second == "truth" || type->second == "transcription")) {
                    annotation = kInside;
                    annotationDepth = 1;
                }
            }
        }
        if (tag.name == "traceFormat") {
            // Only the first traceFormat with content counts. Its X and Y start unset, so it must
            // name both.
            if (!tag.closing && !formatSeen && !tag.selfClosing) {
                inFormat = true;
                channelCount = 0;
                xIndex = yIndex = SIZE_MAX;
            } else if (tag.closing && inFormat) {
                inFormat = false;
                formatSeen = true;
                if (xIndex == SIZE_MAX || yIndex == SIZE_MAX) {
                    err = "traceFormat without X and Y channels";
                    return false;
                }
            }
        } else if (tag.name == "channel" && inFormat && !tag.closing) {
            auto it = tag.attributes.find("name");
            if (it != tag.attributes.end()) {
                if (it->second == "X")
                    xIndex = channelCount;
                if (it->second == "Y")
                    yIndex = channelCount;
            }
            ++channelCount;
        } else if (tag.name == "trace") {
            if (!tag.closing) {
                auto type = tag.attributes.find("type");
                // Pen-up traces are skipped entirely, without even being parsed.
                penUp = type != tag.attributes.end() && type->second == "penUp";
                traceText.clear();
                inTrace = !tag.selfClosing;
            } else if (inTrace) {
                inTrace = false;
                if (!penUp) {
                    std::vector<RealPoint> points;
                    // A trace is decoded at its closing tag, using the format known at that point.
                    if (!ParseTrace(traceText, xIndex, yIndex, points, err))
                        return false;
                    if (!points.empty())
                        traces.push_back(std::move(points));
                }
            }
        }
        return true;
    };
    auto onText = [&](const std::string &t, bool cdata) {
        // Trace text joins every piece between the trace tags, CDATA included, with references not
        // decoded.
        if (inTrace)
            traceText += t;
        if (annotation == kInside)
            annotationText += cdata ? t : DecodeReferences(t);
    };
    if (!scanner.Run(onTag, onText, error))
        return false;
    if (!sawInk) {
        error = "no <ink> element";
        return false;
    }
    if (inTrace) {
        error = "unterminated <trace>";
        return false;
    }
    Fit(traces, ink);
    if (ink.strokes.empty()) {
        error = "no pen-down trace";
        return false;
    }
    if (truth)
        *truth = annotation == kNotYet ? "" : CollapseSpace(annotationText);
    return true;
}

// Writes integer X and Y channels and one trace per stroke. Reading the result back with
// ParseInkML keeps coordinates from 0 to 32000 unchanged, since Fit then neither shifts nor scales
// them. Empty strokes become empty traces, which that reader drops.
std::string WriteInkML(const Ink &ink) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ink xmlns=\"http://www.w3.org/2003/InkML\">\n"
        "  <traceFormat><channel name=\"X\" type=\"integer\"/>"
        "<channel name=\"Y\" type=\"integer\"/></traceFormat>\n";
    for (const InkStroke &s : ink.strokes) {
        out += "  <trace>";
        for (size_t i = 0; i < s.size(); ++i) {
            if (i)
                out += ", ";
            out += std::to_string(s[i].x) + " " + std::to_string(s[i].y);
        }
        out += "</trace>\n";
    }
    out += "</ink>\n";
    return out;
}

}  // namespace hwrtool
