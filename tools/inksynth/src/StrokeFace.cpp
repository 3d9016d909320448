#include "inksynth/StrokeFace.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace inksynth {

const Glyph *StrokeFace::Find(char c) const {
    int i = static_cast<unsigned char>(c) - kFirstChar;
    if (i < 0 || i >= kGlyphCount || !present_[i])
        return nullptr;
    return &glyphs_[i];
}

void StrokeFace::Set(char c, Glyph g) {
    int i = static_cast<unsigned char>(c) - kFirstChar;
    if (i < 0 || i >= kGlyphCount)
        return;
    glyphs_[i] = std::move(g);
    present_[i] = true;
}

bool StrokeFace::MeasureMetrics() {
    auto extent = [&](char c, bool top, float &out) {
        const Glyph *g = Find(c);
        if (!g || g->strokes.empty())
            return false;
        Box b;
        for (const Stroke &s : g->strokes)
            for (const Point &p : s)
                b.Add(p);
        out = top ? b.minY : b.maxY;
        return true;
    };
    // 'u' has no entry or exit flourish above the x-height in any face we read.
    bool ok = extent('x', false, baseline) && extent('u', true, xTop) && extent('H', true, capTop);
    return ok && xTop < baseline && capTop < baseline;
}

namespace {

int Coord(char c) {
    return c - 'R';
}

}  // namespace

std::optional<StrokeFace> ParseHersheyFace(const std::string &text, std::string *error) {
    auto fail = [&](const std::string &why) -> std::optional<StrokeFace> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    StrokeFace face;
    size_t pos = 0, n = text.size();
    int index = 0;
    while (pos < n) {
        while (pos < n && (text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
        if (pos >= n)
            break;
        if (n - pos < 8)
            return fail("truncated glyph header at byte " + std::to_string(pos));
        int count = 0;
        bool anyDigit = false;
        for (size_t k = pos + 5; k < pos + 8; ++k) {
            char c = text[k];
            if (c == ' ')
                continue;
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return fail("bad vertex count at byte " + std::to_string(pos));
            count = count * 10 + (c - '0');
            anyDigit = true;
        }
        if (!anyDigit || count < 1)
            return fail("bad vertex count at byte " + std::to_string(pos));
        pos += 8;
        std::string pairs;
        pairs.reserve(2 * size_t(count));
        while (pos < n && pairs.size() < 2 * size_t(count)) {
            char c = text[pos++];
            if (c == '\n' || c == '\r')
                continue;
            pairs.push_back(c);
        }
        if (pairs.size() < 2 * size_t(count))
            return fail("glyph " + std::to_string(index) + " is truncated");
        while (pos < n && text[pos] != '\n')
            ++pos;
        if (index < StrokeFace::kGlyphCount) {  // files may carry a glyph past '~'
            Glyph g;
            g.left = float(Coord(pairs[0]));
            g.right = float(Coord(pairs[1]));
            Stroke current;
            for (int v = 1; v < count; ++v) {
                char a = pairs[2 * size_t(v)], b = pairs[2 * size_t(v) + 1];
                if (a == ' ' && b == 'R') {
                    if (!current.empty())
                        g.strokes.push_back(std::move(current));
                    current.clear();
                    continue;
                }
                current.push_back({float(Coord(a)), float(Coord(b))});
            }
            if (!current.empty())
                g.strokes.push_back(std::move(current));
            face.Set(char(StrokeFace::kFirstChar + index), std::move(g));
        }
        ++index;
    }
    if (index < StrokeFace::kGlyphCount)
        return fail("only " + std::to_string(index) + " glyphs");
    if (!face.MeasureMetrics())
        return fail("glyphs 'x', 'u' and 'H' give no usable metrics");
    return face;
}

std::optional<StrokeFace> LoadHersheyFace(const std::string &path, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto face = ParseHersheyFace(ss.str(), error);
    if (!face && error)
        *error = path + ": " + *error;
    if (face) {
        std::string base = path.substr(path.find_last_of('/') + 1);
        face->name = base.substr(0, base.find('.'));
    }
    return face;
}

}  // namespace inksynth

namespace inksynth {

namespace {

// The value of attribute `name` inside one tag's text, or nullopt.
std::optional<std::string> Attribute(const std::string &tag, const std::string &name) {
    size_t at = 0;
    while ((at = tag.find(name + "=\"", at)) != std::string::npos) {
        if (at > 0 && !std::isspace(static_cast<unsigned char>(tag[at - 1]))) {
            ++at;
            continue;
        }
        const size_t from = at + name.size() + 2, to = tag.find('"', from);
        if (to == std::string::npos)
            return std::nullopt;
        return tag.substr(from, to - from);
    }
    return std::nullopt;
}

// The one character of a `unicode` value (a plain character or a character reference), or -1.
int GlyphChar(const std::string &v) {
    if (v.size() == 1)
        return static_cast<unsigned char>(v[0]);
    if (v == "&amp;")
        return '&';
    if (v == "&lt;")
        return '<';
    if (v == "&gt;")
        return '>';
    if (v == "&quot;")
        return '"';
    if (v == "&apos;")
        return '\'';
    if (v.size() > 3 && v[0] == '&' && v[1] == '#' && v.back() == ';') {
        const bool hex = v[2] == 'x' || v[2] == 'X';
        const std::string digits = v.substr(hex ? 3 : 2, v.size() - (hex ? 4 : 3));
        if (digits.empty())
            return -1;
        char *end = nullptr;
        const long c = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
        return *end == '\0' ? static_cast<int>(c) : -1;
    }
    return -1;
}

// Strokes of a path of absolute M, L and C commands; false on anything else.
bool ParsePath(const std::string &d, std::vector<Stroke> *strokes) {
    std::istringstream in(d);
    Stroke current;
    Point pen;
    char command = 0;
    auto flush = [&] {
        if (current.size() > 1)
            strokes->push_back(std::move(current));
        current.clear();
    };
    auto number = [&](float *v) {
        in >> std::ws;
        if (in.peek() == ',')
            in.get();
        return static_cast<bool>(in >> *v);
    };
    for (;;) {
        in >> std::ws;
        const int next = in.peek();
        if (next == EOF)
            break;
        if (std::isalpha(next)) {
            command = static_cast<char>(in.get());
            if (command != 'M' && command != 'L' && command != 'C')
                return false;
        } else if (command == 0) {
            return false;
        }
        Point p;
        if (command == 'C') {
            Point c1, c2;
            if (!number(&c1.x) || !number(&c1.y) || !number(&c2.x) || !number(&c2.y) ||
                !number(&p.x) || !number(&p.y))
                return false;
            if (current.empty())
                current.push_back({pen.x, -pen.y});
            for (int k = 1; k <= 8; ++k) {
                const float t = k / 8.0f, u = 1 - t;
                const float x = u * u * u * pen.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x +
                                t * t * t * p.x;
                const float y = u * u * u * pen.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y +
                                t * t * t * p.y;
                current.push_back({x, -y});
            }
            pen = p;
            continue;
        }
        if (!number(&p.x) || !number(&p.y))
            return false;
        if (command == 'M') {
            flush();
            current.push_back({p.x, -p.y});
            command = 'L';  // further pairs after M are lines
        } else {
            if (current.empty())
                current.push_back({pen.x, -pen.y});
            current.push_back({p.x, -p.y});
        }
        pen = p;
    }
    flush();
    return true;
}

}  // namespace

std::optional<StrokeFace> ParseSvgFace(const std::string &text, std::string *error) {
    auto fail = [&](const std::string &why) -> std::optional<StrokeFace> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    StrokeFace face;
    float defaultAdvance = 0;
    const size_t fontAt = text.find("<font ");
    if (fontAt != std::string::npos) {
        const std::string tag = text.substr(fontAt, text.find('>', fontAt) - fontAt);
        if (auto v = Attribute(tag, "horiz-adv-x"))
            defaultAdvance = std::strtof(v->c_str(), nullptr);
    }
    int glyphs = 0;
    for (size_t at = text.find("<glyph"); at != std::string::npos;
         at = text.find("<glyph", at + 1)) {
        const size_t end = text.find('>', at);
        if (end == std::string::npos)
            return fail("unterminated glyph at byte " + std::to_string(at));
        const std::string tag = text.substr(at, end - at);
        const auto unicode = Attribute(tag, "unicode");
        const int c = unicode ? GlyphChar(*unicode) : -1;
        if (c < StrokeFace::kFirstChar || c >= StrokeFace::kFirstChar + StrokeFace::kGlyphCount)
            continue;
        Glyph g;
        const auto advance = Attribute(tag, "horiz-adv-x");
        g.right = advance ? std::strtof(advance->c_str(), nullptr) : defaultAdvance;
        if (const auto d = Attribute(tag, "d"))
            if (!ParsePath(*d, &g.strokes))
                return fail("glyph '" + std::string(1, char(c)) + "' has a path that is not " +
                            "absolute M, L and C commands");
        face.Set(char(c), std::move(g));
        ++glyphs;
    }
    if (glyphs == 0)
        return fail("no glyphs of printable ASCII");
    if (!face.MeasureMetrics())
        return fail("glyphs 'x', 'u' and 'H' give no usable metrics");
    return face;
}

std::optional<StrokeFace> LoadSvgFace(const std::string &path, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto face = ParseSvgFace(ss.str(), error);
    if (!face && error)
        *error = path + ": " + *error;
    return face;
}

}  // namespace inksynth
