/*
 * Keeps a StrokeFace's glyphs in fixed slots from kFirstChar and reads faces in the .jhf text
 * format. Set and Find map characters to slots. MeasureMetrics takes baseline, x-height top and
 * capital top from the 'x', 'u' and 'H' glyphs. ParseHersheyFace fills the face glyph by glyph and
 * measures it at the end. LoadFaceFile reads a file and runs a given parser on it, and
 * LoadHersheyFace names the result after the file.
 */
#include "inksynth/StrokeFace.h"

#include "hwrbase/FileContents.h"

#include <cctype>

namespace inksynth {

// Characters outside the table, or never Set, give nullptr.
const Glyph *StrokeFace::Find(char c) const {
    int i = static_cast<unsigned char>(c) - kFirstChar;
    if (i < 0 || i >= kGlyphCount || !present_[i])
        return nullptr;
    return &glyphs_[i];
}

// Out-of-range characters are ignored without error; setting a character again replaces its glyph.
void StrokeFace::Set(char c, Glyph g) {
    int i = static_cast<unsigned char>(c) - kFirstChar;
    if (i < 0 || i >= kGlyphCount)
        return;
    glyphs_[i] = std::move(g);
    present_[i] = true;
}

// Needs 'x', 'u' and 'H' with strokes. With y growing downward, the tops of 'u' and 'H' are their
// smallest y and the baseline is the largest y of 'x', and both tops must lie above it. The
// metrics may be partly written even when this returns false.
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

// Coordinates are letters offset from 'R': 'R' is 0, 'P' is -2 and 'U' is 3.
int Coord(char c) {
    return c - 'R';
}

}  // namespace

// Each glyph is an 8-character header with a 3-character vertex count at offsets 5 to 7, then that
// many letter pairs, which may wrap over lines. The first pair holds the left and right bounds;
// every later pair is a point, and " R" lifts the pen. Glyphs fill the slots in file order, and
// fewer than kGlyphCount is an error.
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
        // Spaces are skipped, so " 12" and "12 " both read as 12.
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
        // Line breaks inside the pair data are dropped, so a glyph's pairs can span several lines.
        while (pos < n && pairs.size() < 2 * size_t(count)) {
            char c = text[pos++];
            if (c == '\n' || c == '\r')
                continue;
            pairs.push_back(c);
        }
        if (pairs.size() < 2 * size_t(count))
            return fail("glyph " + std::to_string(index) + " is truncated");
        // Anything after the last pair on its line is ignored.
        while (pos < n && text[pos] != '\n')
            ++pos;
        if (index < StrokeFace::kGlyphCount) {  // files may carry a glyph past '~'
            Glyph g;
            g.left = float(Coord(pairs[0]));
            g.right = float(Coord(pairs[1]));
            Stroke current;
            // Starts at 1 because pair 0 holds the bounds, not a point.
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

// A read failure passes on the reader's message as is, while a parse failure gets the path
// prefixed; error may be null.
std::optional<StrokeFace> LoadFaceFile(const std::string &path, FaceParser parse,
                                       std::string *error) {
    std::string text, why;
    if (!hwrbase::ReadFileContents(path, &text, &why)) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    auto face = parse(text, error);
    if (!face && error)
        *error = path + ": " + *error;
    return face;
}

std::optional<StrokeFace> LoadHersheyFace(const std::string &path, std::string *error) {
    auto face = LoadFaceFile(path, ParseHersheyFace, error);
    if (face) {
        // The base name up to its first dot, so "dir/cursive.jhf" gives "cursive"; with no '/',
        // npos + 1 wraps to 0 and the whole path is used.
        std::string base = path.substr(path.find_last_of('/') + 1);
        face->name = base.substr(0, base.find('.'));
    }
    return face;
}

}  // namespace inksynth
