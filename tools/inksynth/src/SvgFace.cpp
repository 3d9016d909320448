/*
 * Reads an SVG font of single-line glyphs into a StrokeFace using plain string searches rather
 * than an XML parser. ParseSvgFace walks each <glyph> element, Attribute extracts and
 * entity-decodes attribute values, and ParsePath turns path data into strokes with y negated. Only
 * glyphs whose unicode value is a single character from kFirstChar to '~' are kept. The font
 * element's horiz-adv-x is the default advance, and MeasureMetrics must succeed for the face to
 * load.
 */
#include "inksynth/SvgFace.h"

#include <cctype>
#include <cstdlib>

namespace inksynth {

namespace {

// The value of attribute `name` in the element text `tag`, entities decoded; empty when absent.
std::string Attribute(const std::string &tag, const std::string &name) {
    // The key needs a leading space and a double-quoted value, so searching for d does not hit id,
    // and single-quoted values are not found; the first match wins.
    const std::string key = " " + name + "=\"";
    const size_t at = tag.find(key);
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size(), to = tag.find('"', from);
    if (to == std::string::npos)
        return {};
    const std::string raw = tag.substr(from, to - from);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const size_t semi = raw.find(';', i);
        // An '&' with no later ';' is kept literally along with the rest of the value.
        if (semi == std::string::npos)
            return out + raw.substr(i);
        const std::string ent = raw.substr(i + 1, semi - i - 1);
        long code = -1;
        if (ent == "amp")
            code = '&';
        else if (ent == "lt")
            code = '<';
        else if (ent == "gt")
            code = '>';
        else if (ent == "quot")
            code = '"';
        else if (ent == "apos")
            code = '\'';
        else if (ent.size() > 2 && ent[0] == '#' && (ent[1] == 'x' || ent[1] == 'X'))
            code = std::strtol(ent.c_str() + 2, nullptr, 16);
        else if (ent.size() > 1 && ent[0] == '#')
            code = std::strtol(ent.c_str() + 1, nullptr, 10);
        // Only ASCII matters here; anything else marks the glyph as one we skip.
        out += code > 0 && code < 128 ? static_cast<char>(code) : '\x01';
        // Jumps to the ';', and the loop's ++i then resumes after the entity.
        i = semi;
    }
    return out;
}

// Reads the path data into strokes (y turned down). Curves become polylines of 8 pieces.
bool ParsePath(const std::string &d, std::vector<Stroke> *strokes) {
    size_t i = 0;
    char cmd = 0;
    // (cx, cy) is the current point and (sx, sy) the start of the subpath, which Z returns to; cmd
    // carries over between loop turns so that extra coordinate pairs repeat the last command.
    float cx = 0, cy = 0, sx = 0, sy = 0;
    auto skip = [&] {
        while (i < d.size() && (std::isspace(static_cast<unsigned char>(d[i])) || d[i] == ','))
            ++i;
    };
    auto number = [&](float *v) {
        skip();
        const char *start = d.c_str() + i;
        char *end = nullptr;
        *v = std::strtof(start, &end);
        if (end == start)
            return false;
        i += static_cast<size_t>(end - start);
        return true;
    };
    // Adds to the last stroke, opening one at the current point if the path draws before any move;
    // y is stored negated.
    auto add = [&](float x, float y) {
        if (strokes->empty())
            strokes->push_back({{cx, -cy}});
        strokes->back().push_back({x, -y});
        cx = x;
        cy = y;
    };
    for (;;) {
        skip();
        if (i >= d.size())
            return true;
        // Without a letter the previous command repeats; if there is none, cmd is 0 and the
        // default case fails the path.
        if (std::isalpha(static_cast<unsigned char>(d[i])))
            cmd = d[i++];
        const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
        // Relative commands add the current point captured here, so "l 5 0" from (10, 2) goes to
        // (15, 2).
        const float ox = rel ? cx : 0, oy = rel ? cy : 0;
        switch (std::toupper(static_cast<unsigned char>(cmd))) {
            case 'M': {
                float x, y;
                if (!number(&x) || !number(&y))
                    return false;
                cx = sx = ox + x;
                cy = sy = oy + y;
                strokes->push_back({{cx, -cy}});
                // Extra pairs after a move are line-tos that keep the move's relativeness.
                cmd = rel ? 'l' : 'L';  // further pairs are lines
                break;
            }
            case 'L': {
                float x, y;
                if (!number(&x) || !number(&y))
                    return false;
                add(ox + x, oy + y);
                break;
            }
            case 'H': {
                float x;
                if (!number(&x))
                    return false;
                add(ox + x, cy);
                break;
            }
            case 'V': {
                float y;
                if (!number(&y))
                    return false;
                add(cx, oy + y);
                break;
            }
            case 'C':
            case 'Q': {
                const bool cubic = std::toupper(static_cast<unsigned char>(cmd)) == 'C';
                float v[6];
                for (int k = 0; k < (cubic ? 6 : 4); ++k)
                    if (!number(&v[k]))
                        return false;
                // Control and end points are made absolute once, against the point where the curve
                // starts, before add begins moving cx and cy.
                for (int k = 0; k < (cubic ? 6 : 4); k += 2) {
                    v[k] += ox;
                    v[k + 1] += oy;
                }
                const float x0 = cx, y0 = cy;
                // Samples eight points at t = 1/8 up to 1; t = 0 is the current point, which is
                // already in the stroke. Commands other than M, L, H, V, C, Q and Z fail the path.
                for (int k = 1; k <= 8; ++k) {
                    const float t = k / 8.f, u = 1 - t;
                    if (cubic)
                        add(u * u * u * x0 + 3 * u * u * t * v[0] + 3 * u * t * t * v[2] +
                                t * t * t * v[4],
                            u * u * u * y0 + 3 * u * u * t * v[1] + 3 * u * t * t * v[3] +
                                t * t * t * v[5]);
                    else
                        add(u * u * x0 + 2 * u * t * v[0] + t * t * v[2],
                            u * u * y0 + 2 * u * t * v[1] + t * t * v[3]);
                }
                break;
            }
            case 'Z':
                // Draws back to the subpath start and clears cmd, so a coordinate that follows
                // without a command letter fails the path.
                add(sx, sy);
                cmd = 0;
                break;
            default:
                return false;
        }
    }
}

}  // namespace

std::optional<StrokeFace> ParseSvgFace(const std::string &text, std::string *error) {
    auto fail = [&](const std::string &why) -> std::optional<StrokeFace> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    StrokeFace face;
    // A glyph without an advance of its own takes the font's.
    std::string fontAdvance;
    // Only the first <font element is read, taking the advance from its opening tag.
    if (const size_t font = text.find("<font "); font != std::string::npos)
        fontAdvance = Attribute(text.substr(font, text.find('>', font) - font), "horiz-adv-x");
    size_t at = 0;
    int glyphs = 0;
    while ((at = text.find("<glyph", at)) != std::string::npos) {
        const size_t end = text.find('>', at);
        if (end == std::string::npos)
            return fail("unterminated <glyph> element");
        const std::string tag = text.substr(at, end - at);
        // Searching resumes at the tag's end, so the next find moves on to the following glyph.
        at = end;
        const std::string unicode = Attribute(tag, "unicode");
        // Missing values and multi-character values, such as ligatures or UTF-8 letters, are
        // skipped without error.
        if (unicode.size() != 1 || unicode[0] < StrokeFace::kFirstChar || unicode[0] > '~')
            continue;
        Glyph g;
        std::string advance = Attribute(tag, "horiz-adv-x");
        if (advance.empty())
            advance = fontAdvance;
        // strtof of an empty advance gives 0, so a glyph with no advance of its own and none from
        // the font gets right = 0.
        g.right = std::strtof(advance.c_str(), nullptr);
        // A glyph without d yields empty path data and keeps no strokes.
        if (!ParsePath(Attribute(tag, "d"), &g.strokes))
            return fail(std::string("bad path data in glyph '") + unicode + "'");
        std::erase_if(g.strokes, [](const Stroke &s) { return s.empty(); });
        face.Set(unicode[0], std::move(g));
        ++glyphs;
    }
    // glyphs counts the glyphs kept; a later glyph for the same character replaces the earlier one
    // but is still counted.
    if (glyphs == 0)
        return fail("no ASCII glyphs");
    if (!face.MeasureMetrics())
        return fail("glyphs 'x', 'u' and 'H' give no usable metrics");
    return face;
}

std::optional<StrokeFace> LoadSvgFace(const std::string &path, std::string *error) {
    return LoadFaceFile(path, ParseSvgFace, error);
}

}  // namespace inksynth
