/*
 * Turns source data into ink drawings: Chinese stroke medians from per-character JSON files, real
 * writers' digits from MNIST images stored as JSON, and gesture shapes in a 100 x 100 box with y
 * growing downward. Digit images are enlarged, thresholded, thinned to centre lines by inksynth,
 * cleared of specks and smoothed. Each gesture code gets a base drawing from GestureDrawing: a
 * computed line, an entry of the straight-stroke table or an arc built case by case.
 * GestureVariants starts from that drawing and adds other ways of writing the same shape.
 */
#include "CharSources.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "inksynth/Augment.h"
#include "inksynth/OutlineFace.h"

namespace chartrain {

// Returns false when the file is missing, is not JSON, has no "medians" member, holds a point with
// fewer than two values, or yields no points at all. `out` is cleared only after the parse
// succeeds, so a short point can leave part of a drawing in it.
bool LoadHanziMedians(const std::string &dir, const std::string &utf8Char, Drawing *out) {
    std::ifstream in(dir + "/" + utf8Char + ".json", std::ios::binary);
    if (!in)
        return false;
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isMember("medians"))
        return false;
    out->clear();
    for (const Json::Value &stroke : root["medians"]) {
        Stroke s;
        for (const Json::Value &pt : stroke) {
            if (pt.size() < 2)
                return false;
            // y is mirrored about 450, which reverses its direction.
            s.push_back({pt[0].asFloat(), 900.0f - pt[1].asFloat()});
        }
        if (!s.empty())
            out->push_back(std::move(s));
    }
    return !out->empty();
}

namespace {

// The stroke's points averaged over a window of about `reach` units of length on each side,
// its ends kept.
Stroke Smoothed(const Stroke &s, float reach) {
    // With fewer than three points every point is an end, so the stroke is returned as it is.
    if (s.size() < 3)
        return s;
    // at[i] is the path length up to point i, so windows are measured along the stroke rather than
    // by point count.
    std::vector<float> at(s.size(), 0.f);
    for (size_t i = 1; i < s.size(); ++i)
        at[i] = at[i - 1] + std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
    Stroke out(s.size());
    // lo and hi only move forward, because both window edges, at[i] - r and at[i] + r, never
    // decrease as i grows, even where r shrinks near the ends.
    size_t lo = 0, hi = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // The window narrows near the ends to stay symmetric. At the first and last point r is 0,
        // so only points at the same arc length are averaged and the ends stay in place.
        const float r = std::min({reach, at[i], at.back() - at[i]});
        while (at[lo] < at[i] - r)
            ++lo;
        while (hi + 1 < s.size() && at[hi + 1] <= at[i] + r)
            ++hi;
        float x = 0, y = 0;
        for (size_t k = lo; k <= hi; ++k) {
            x += s[k].x;
            y += s[k].y;
        }
        const float n = static_cast<float>(hi - lo + 1);
        out[i] = {x / n, y / n};
    }
    return out;
}

}  // namespace

// A missing digit file gives an empty list; a file that is present but unreadable throws. Images
// start at `first`. A positive `count` takes at most that many images, and a non-positive one
// stops that many before the end: with 6000 images, first 0 and count -100 give images 0..5899.
std::vector<Drawing> MnistDigits(const std::string &dir, int digit, int first, int count) {
    std::ifstream in(dir + "/src/digits/" + std::to_string(digit) + ".json", std::ios::binary);
    if (!in)
        return {};
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root["data"].isArray())
        throw std::runtime_error(dir + ": digit " + std::to_string(digit) + " is not readable");
    const Json::Value &data = root["data"];
    constexpr int kSide = 28, kScale = 4, kBig = kSide * kScale;
    // Each image is 28 x 28 grey values in one flat array, one image after another; a trailing
    // partial image is ignored.
    const int images = static_cast<int>(data.size() / (kSide * kSide));
    const int last = count > 0 ? std::min(images, first + count) : images + count;
    std::vector<float> grey(kSide * kSide);
    std::vector<Drawing> out;
    for (int n = first; n < last; ++n) {
        for (int i = 0; i < kSide * kSide; ++i)
            grey[i] = data[static_cast<Json::ArrayIndex>(n * kSide * kSide + i)].asFloat();
        // Enlarged with bilinear interpolation before thinning, so that the centre line
        // follows the stroke rather than the scan's pixels.
        std::vector<unsigned char> ink(kBig * kBig);
        for (int y = 0; y < kBig; ++y) {
            for (int x = 0; x < kBig; ++x) {
                // Maps each enlarged pixel's centre back to source coordinates. For x = 0, fx =
                // 0.125 - 0.5 = -0.375; its cell is clamped to column 0 with tx 0, so the border
                // copies the edge pixel.
                const float fx = (x + 0.5f) / kScale - 0.5f, fy = (y + 0.5f) / kScale - 0.5f;
                // x0 stops at 26 so that x0 + 1 stays inside the 28-pixel row.
                const int x0 = std::clamp(static_cast<int>(std::floor(fx)), 0, kSide - 2);
                const int y0 = std::clamp(static_cast<int>(std::floor(fy)), 0, kSide - 2);
                const float tx = std::clamp(fx - x0, 0.f, 1.f), ty = std::clamp(fy - y0, 0.f, 1.f);
                const float v =
                    (1 - ty) * ((1 - tx) * grey[y0 * kSide + x0] + tx * grey[y0 * kSide + x0 + 1]) +
                    ty * ((1 - tx) * grey[(y0 + 1) * kSide + x0] +
                          tx * grey[(y0 + 1) * kSide + x0 + 1]);
                ink[y * kBig + x] = v > 0.45f;
            }
        }
        Drawing d = inksynth::TraceCentreLines(std::move(ink), kBig, kBig);
        // Specks of the scan: strokes shorter than a tenth of the digit's height.
        float top = 1e9f, bottom = -1e9f;
        // top and bottom span all strokes together, so the speck limit scales with the whole
        // digit.
        for (const Stroke &s : d)
            for (const Pt &p : s) {
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        std::erase_if(
            d, [&](const Stroke &s) { return inksynth::PathLength(s) < 0.1f * (bottom - top); });
        // The thinned line steps from pixel to pixel: a moving average over about two scan
        // pixels takes the steps out and leaves the writer's curves.
        for (Stroke &s : d)
            s = Smoothed(s, 2 * kScale);
        // An image that thins to nothing adds no drawing, so the result can have fewer entries
        // than images taken.
        if (!d.empty())
            out.push_back(std::move(d));
    }
    return out;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Codes run 1..50 in table order, so entry i holds code i + 1; GestureSet takes its class codes
// from here.
const GestureInfo kGestures[kGestureCount] = {
    {1, "line right"},
    {2, "line down-right"},
    {3, "line down"},
    {4, "line down-left"},
    {5, "line left"},
    {6, "line up-left"},
    {7, "line up"},
    {8, "line up-right"},
    {9, "corner down then right"},
    {10, "corner down then left"},
    {11, "corner up then right"},
    {12, "corner up then left"},
    {13, "corner right then down"},
    {14, "corner right then up"},
    {15, "corner left then down"},
    {16, "corner left then up"},
    {17, "arrow right"},
    {18, "arrow left"},
    {19, "arrow up"},
    {20, "arrow down"},
    {21, "circle clockwise"},
    {22, "circle counter-clockwise"},
    {23, "check"},
    {24, "cross"},
    {25, "caret up"},
    {26, "caret down"},
    {27, "caret left"},
    {28, "caret right"},
    {29, "zig-zag delete"},
    {30, "vertical zig-zag"},
    {31, "space"},
    {32, "return"},
    {33, "undo"},
    {34, "redo"},
    {35, "arch"},
    {36, "bracket left"},
    {37, "bracket right"},
    {38, "triangle"},
    {39, "rectangle"},
    {40, "loop"},
    {41, "pigtail"},
    {42, "double line right"},
    {43, "double line down"},
    {44, "s-curve"},
    {45, "z-shape"},
    {46, "n-shape"},
    {47, "spiral"},
    {48, "tap"},
    {49, "double tap"},
    {50, "w-shape"},
};

Stroke Line(std::initializer_list<Pt> pts) {
    return Stroke(pts);
}

// Arc around (cx, cy) with radius r from angle a0 to a1 (radians, y down: positive = clockwise).
Stroke Arc(double cx, double cy, double rx, double ry, double a0, double a1, int n = 24) {
    Stroke s;
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + (a1 - a0) * i / n;
        s.push_back(
            {static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))});
    }
    return s;
}

// A 90-unit line through the centre (50, 50); angle 0 runs from (5, 50) to (95, 50).
Drawing LineGesture(double angle) {
    const float dx = static_cast<float>(std::cos(angle)), dy = static_cast<float>(std::sin(angle));
    return {Line({{50 - 45 * dx, 50 - 45 * dy}, {50 + 45 * dx, 50 + 45 * dy}})};
}

// The gestures drawn with straight strokes, each stroke through its corners, in a 100 x 100 box.
struct StraightGesture {
    int code;
    Drawing drawing;
};
// Points are listed in writing order; the one-point strokes of codes 48 and 49 are pen touches
// without movement.
const StraightGesture kStraightGestures[] = {
    {9, {Line({{10, 0}, {10, 90}, {90, 90}})}},
    {10, {Line({{90, 0}, {90, 90}, {10, 90}})}},
    {11, {Line({{10, 100}, {10, 10}, {90, 10}})}},
    {12, {Line({{90, 100}, {90, 10}, {10, 10}})}},
    {13, {Line({{0, 10}, {90, 10}, {90, 90}})}},
    {14, {Line({{0, 90}, {90, 90}, {90, 10}})}},
    {15, {Line({{100, 10}, {10, 10}, {10, 90}})}},
    {16, {Line({{100, 90}, {10, 90}, {10, 10}})}},
    {17, {Line({{0, 50}, {100, 50}}), Line({{70, 25}, {100, 50}, {70, 75}})}},
    {18, {Line({{100, 50}, {0, 50}}), Line({{30, 25}, {0, 50}, {30, 75}})}},
    {19, {Line({{50, 100}, {50, 0}}), Line({{25, 30}, {50, 0}, {75, 30}})}},
    {20, {Line({{50, 0}, {50, 100}}), Line({{25, 70}, {50, 100}, {75, 70}})}},
    {23, {Line({{0, 55}, {35, 95}, {100, 0}})}},
    {24, {Line({{0, 0}, {100, 100}}), Line({{100, 0}, {0, 100}})}},
    {25, {Line({{0, 100}, {50, 0}, {100, 100}})}},
    {26, {Line({{0, 0}, {50, 100}, {100, 0}})}},
    {27, {Line({{100, 0}, {0, 50}, {100, 100}})}},
    {28, {Line({{0, 0}, {100, 50}, {0, 100}})}},
    {29, {Line({{0, 20}, {100, 35}, {0, 50}, {100, 65}, {0, 80}})}},
    {30, {Line({{20, 0}, {35, 100}, {50, 0}, {65, 100}, {80, 0}})}},
    {31, {Line({{0, 30}, {0, 80}, {100, 80}, {100, 30}})}},
    {32, {Line({{100, 0}, {100, 70}, {0, 70}}), Line({{25, 45}, {0, 70}, {25, 95}})}},
    {38, {Line({{50, 0}, {100, 90}, {0, 90}, {50, 0}})}},
    {39, {Line({{0, 10}, {100, 10}, {100, 90}, {0, 90}, {0, 10}})}},
    {42, {Line({{0, 30}, {100, 30}}), Line({{0, 70}, {100, 70}})}},
    {43, {Line({{30, 0}, {30, 100}}), Line({{70, 0}, {70, 100}})}},
    {45, {Line({{0, 0}, {100, 0}, {0, 100}, {100, 100}})}},
    {46, {Line({{0, 100}, {0, 0}, {100, 100}, {100, 0}})}},
    {48, {Line({{50, 50}})}},
    {49, {Line({{30, 50}}), Line({{70, 50}})}},
    {50, {Line({{0, 0}, {25, 100}, {50, 30}, {75, 100}, {100, 0}})}},
};

}  // namespace

const GestureInfo *GestureTable() {
    return kGestures;
}

Drawing GestureDrawing(int code) {
    // The eight lines: right, then an eighth of a turn further clockwise (y down) each.
    static const double kLineAngles[8] = {0,   kPi / 4,      kPi / 2,  3 * kPi / 4,
                                          kPi, -3 * kPi / 4, -kPi / 2, -kPi / 4};
    // Lines come first, then the table, then the arcs below; any other code gives an empty
    // drawing.
    if (code >= 1 && code <= 8)
        return LineGesture(kLineAngles[code - 1]);
    for (const StraightGesture &g : kStraightGestures)
        if (g.code == code)
            return g.drawing;
    switch (code) {
        case 21:
            // Starts at the top (angle -pi/2) and makes one full turn with the angle rising, which
            // is clockwise when y points down.
            return {Arc(50, 50, 45, 45, -kPi / 2, 1.5 * kPi, 32)};
        case 22:
            return {Arc(50, 50, 45, 45, -kPi / 2, -2.5 * kPi, 32)};
        case 33: {
            // Upper half of an ellipse from (90, 60) over the top to (10, 60), with (90, 100)
            // added before it and (0, 40) after it.
            Stroke s = Arc(50, 60, 40, 35, 0, -kPi, 20);
            s.insert(s.begin(), {90, 100});
            s.push_back({0, 40});
            return {s};
        }
        case 34: {
            // From (10, 60) over the top to (90, 60), with (10, 100) before and (100, 40) after.
            Stroke s = Arc(50, 60, 40, 35, kPi, 2 * kPi, 20);
            s.insert(s.begin(), {10, 100});
            s.push_back({100, 40});
            return {s};
        }
        case 35:
            return {Arc(50, 80, 45, 70, kPi, 2 * kPi, 24)};
        case 36:
            // The angle falls from -pi/2 to -1.5 pi: the arc runs from (80, 5) through (10, 50) to
            // (80, 95), bulging left.
            return {Arc(80, 50, 70, 45, -kPi / 2, -1.5 * kPi, 24)};
        case 37:
            return {Arc(20, 50, 70, 45, -kPi / 2, kPi / 2, 24)};
        case 40: {
            Stroke s{{0, 100}};
            // One full counter-clockwise turn begun 0.6 radians past the ellipse's bottom, between
            // a lead-in from (0, 100) and an exit to (100, 100).
            Stroke loop = Arc(60, 40, 30, 35, kPi / 2 + 0.6, kPi / 2 + 0.6 - 2 * kPi, 28);
            s.insert(s.end(), loop.begin(), loop.end());
            s.push_back({100, 100});
            return {s};
        }
        case 41: {
            Stroke s{{0, 50}};
            Stroke loop = Arc(55, 40, 20, 20, kPi / 2, kPi / 2 + 2 * kPi, 24);
            s.insert(s.end(), loop.begin(), loop.end());
            s.push_back({100, 60});
            return {s};
        }
        case 44: {
            // The upper arc runs counter-clockwise and the lower one clockwise; they meet at (50,
            // 51), so the curve bends one way and then the other.
            Stroke s = Arc(50, 28, 40, 23, -kPi / 6, -1.5 * kPi, 16);
            Stroke t = Arc(50, 74, 40, 23, -kPi / 2, 5 * kPi / 6, 16);
            s.insert(s.end(), t.begin(), t.end());
            return {s};
        }
        case 47: {
            Stroke s;
            for (int i = 0; i <= 48; ++i) {
                // 49 points over one and a half turns (3 pi), with the radius growing from 5 to
                // 45, turning clockwise from the right of the centre.
                const double a = i * (3 * kPi) / 48, r = 5 + 40.0 * i / 48;
                s.push_back({static_cast<float>(50 + r * std::cos(a)),
                             static_cast<float>(50 + r * std::sin(a))});
            }
            return {s};
        }
        default:
            return {};
    }
}

namespace {

// The closed polygon through `v`, begun at vertex `start`, in the order of `v` or against it.
Stroke ClosedPolygon(const std::vector<Pt> &v, size_t start, bool forward) {
    // Gives n + 1 points, the last repeating the start so the outline closes. Backward with n = 3
    // and start 0, the order is 0, 2, 1, 0.
    Stroke s;
    const size_t n = v.size();
    for (size_t k = 0; k <= n; ++k)
        s.push_back(v[forward ? (start + k) % n : (start + n - k % n) % n]);
    return s;
}

// The polygon's sides in strokes: `cuts` are the vertices (in drawing order from `start`,
// forward) where the pen is lifted and set down again.
Drawing PolygonInStrokes(const std::vector<Pt> &v, size_t start, bool forward,
                         const std::vector<size_t> &cuts) {
    // A cut at index k ends the current stroke at whole[k] and starts the next stroke at that same
    // point.
    const Stroke whole = ClosedPolygon(v, start, forward);
    Drawing d;
    Stroke cur{whole[0]};
    for (size_t k = 1; k < whole.size(); ++k) {
        cur.push_back(whole[k]);
        // A cut at the closing point is ignored because it would leave a one-point stroke. For a
        // triangle, cuts {1, 2} give three one-side strokes; cut {2} gives a two-side stroke and
        // then a one-side stroke.
        if (std::find(cuts.begin(), cuts.end(), k) != cuts.end() && k + 1 < whole.size()) {
            d.push_back(cur);
            cur = {whole[k]};
        }
    }
    d.push_back(cur);
    return d;
}

// Every start vertex in both directions, in one stroke.
void AddAllStarts(const std::vector<Pt> &v, std::vector<Drawing> *out) {
    // Gives six drawings for a triangle and eight for a rectangle.
    for (size_t start = 0; start < v.size(); ++start)
        for (bool forward : {true, false})
            out->push_back({ClosedPolygon(v, start, forward)});
}

Stroke Reversed(Stroke s) {
    std::reverse(s.begin(), s.end());
    return s;
}

}  // namespace

bool GestureKeepsDirection(int code) {
    return (code >= 1 && code <= 16) || code == 21 || code == 22;
}

std::vector<Drawing> GestureVariants(int code) {
    // The base drawing always comes first, even when it is empty for an unknown code.
    std::vector<Drawing> out{GestureDrawing(code)};
    switch (code) {
        case 17:
        case 18:
        case 19:
        case 20: {
            // Shaft and head: without a pen lift, head first, head in two strokes.
            const Drawing d = GestureDrawing(code);
            // The shaft has two points and the head three, with head[1] equal to the shaft's end,
            // as codes 17..20 are laid out in the table.
            const Stroke &shaft = d[0], &head = d[1];
            out.push_back({Stroke{shaft[0], shaft[1], head[0], head[1], head[2]}});
            out.push_back({Stroke{shaft[0], shaft[1], head[2], head[1], head[0]}});
            out.push_back({head, shaft});
            out.push_back({shaft, Stroke{head[0], head[1]}, Stroke{head[2], head[1]}});
            out.push_back({Stroke{head[0], head[1], head[2]}, Reversed(shaft)});
            break;
        }
        case 21:
        case 22: {
            // Begun anywhere on the circle, closed short or drawn on past the start.
            const double dir = code == 21 ? 1 : -1;
            // k starts at 1 because the start at the top (k = 0) is already the base drawing.
            for (int k = 1; k < 8; ++k) {
                const double a0 = -kPi / 2 + k * kPi / 4;
                out.push_back({Arc(50, 50, 45, 45, a0, a0 + dir * 2 * kPi, 32)});
            }
            // Starts at the top, right, bottom and left, going a quarter turn too far (2.25 pi) or
            // stopping short (1.85 pi), with about 16 points per pi radians.
            for (int k = 0; k < 8; k += 2) {
                const double a0 = -kPi / 2 + k * kPi / 4;
                out.push_back({Arc(50, 50, 45, 45, a0, a0 + dir * 2.25 * kPi, 36)});
                out.push_back({Arc(50, 50, 45, 45, a0, a0 + dir * 1.85 * kPi, 30)});
            }
            break;
        }
        case 23:  // check in two strokes
            out.push_back({Line({{0, 55}, {35, 95}}), Line({{35, 95}, {100, 0}})});
            break;
        case 25:
        case 26:
        case 27:
        case 28: {
            const Stroke s = GestureDrawing(code)[0];
            // The caret's stroke has three points, with the apex in the middle. The first variant
            // lifts the pen at the apex; the second draws both sides outward from it.
            out.push_back({Stroke{s[0], s[1]}, Stroke{s[1], s[2]}});
            out.push_back({Stroke{s[1], s[0]}, Stroke{s[1], s[2]}});
            break;
        }
        case 38: {
            const std::vector<Pt> v{{50, 0}, {100, 90}, {0, 90}};
            AddAllStarts(v, &out);
            for (size_t start = 0; start < 3; ++start) {
                // For each start, adds three one-side strokes and a two-plus-one split, taken in
                // opposite directions.
                out.push_back(PolygonInStrokes(v, start, start != 1, {1, 2}));
                out.push_back(PolygonInStrokes(v, start, start == 1, {2}));
            }
            break;
        }
        case 39: {
            const std::vector<Pt> v{{0, 10}, {100, 10}, {100, 90}, {0, 90}};
            AddAllStarts(v, &out);
            // Two strokes: the left side, then top, right and bottom (as a box is written);
            // two L shapes; four sides.
            out.push_back(
                {Line({{0, 10}, {0, 90}}), Line({{0, 10}, {100, 10}, {100, 90}, {0, 90}})});
            out.push_back(
                {Line({{0, 10}, {0, 90}, {100, 90}}), Line({{0, 10}, {100, 10}, {100, 90}})});
            // Cut at vertex 2: top and right side, then bottom and left. Next comes the outline in
            // four strokes clockwise from the top-left, then four strokes from the bottom-left the
            // other way.
            out.push_back(PolygonInStrokes(v, 0, true, {2}));
            out.push_back(PolygonInStrokes(v, 0, true, {1, 2, 3}));
            out.push_back(PolygonInStrokes(v, 3, false, {1, 2, 3}));
            break;
        }
        case 40: {
            // The loop turning the other way.
            Drawing d = GestureDrawing(code);
            // Mirroring makes the loop turn the other way; reversing puts the start back at (0,
            // 100) and the end at (100, 100).
            for (Pt &p : d[0])
                p.x = 100 - p.x;
            out.push_back(Drawing{Reversed(d[0])});
            break;
        }
        case 41: {
            // Loops above and below the line, turning either way, small and larger.
            for (double r : {12.0, 28.0}) {
                for (int side : {-1, 1}) {
                    for (int turn : {-1, 1}) {
                        // The centre lies r above (side -1) or below (side 1) y = 50, and a0 picks
                        // the circle's point (55, 50), so each loop leaves and rejoins the line.
                        // Two radii x two sides x two turns give eight drawings.
                        Stroke s{{0, 50}};
                        const double cy = 50 + side * r;
                        const double a0 = side < 0 ? kPi / 2 : -kPi / 2;
                        const Stroke loop = Arc(55, cy, r, r, a0, a0 + turn * 2 * kPi, 24);
                        s.insert(s.end(), loop.begin(), loop.end());
                        s.push_back({100, 50});
                        out.push_back({s});
                    }
                }
            }
            break;
        }
        default:
            break;
    }
    return out;
}

}  // namespace chartrain
