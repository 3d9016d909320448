/*
 * ComposeWriting turns several single-character samples into one writing. It reads each sample's
 * pairs into floating-point strokes, measures the sample's box and scales its longer side to a
 * size drawn once per writing, varied a little per character. It then places the sample either
 * along a line, with a cursor that moves right and a baseline that drifts, or over the others in
 * one box. Finally it writes the points back as clamped int16 pairs with the kit's stroke and
 * writing marks. PickRun draws random stretches of a text whose characters are all marked as
 * known.
 */
#include "Composer.h"

#include <algorithm>
#include <cmath>

#include "vra_hwr.h"

namespace chartrain {

namespace {

struct Pt {
    double x, y;
};
using Strokes = std::vector<std::vector<Pt>>;

// Splits the pair stream at stroke marks and stops at the writing mark. A new stroke is opened
// only when the current one has points, so repeated or leading marks leave no empty strokes. A
// trailing empty stroke is dropped, so input without points gives an empty result. An odd last
// value is ignored.
Strokes Read(const std::vector<int16_t> &pairs) {
    Strokes out(1);
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (hwr_point_ends_writing(pairs[i], pairs[i + 1]))
            break;
        if (hwr_point_ends_stroke(pairs[i], pairs[i + 1])) {
            if (!out.back().empty())
                out.emplace_back();
            continue;
        }
        out.back().push_back({double(pairs[i]), double(pairs[i + 1])});
    }
    if (out.back().empty())
        out.pop_back();
    return out;
}

// Starts from ±1e18 so that the first point sets all four values. For a sample without points the
// sentinels would stay, but ComposeWriting skips such samples first.
void Bounds(const Strokes &s, double *x0, double *y0, double *x1, double *y1) {
    *x0 = *y0 = 1e18;
    *x1 = *y1 = -1e18;
    for (const auto &st : s)
        for (const Pt &p : st) {
            *x0 = std::min(*x0, p.x);
            *y0 = std::min(*y0, p.y);
            *x1 = std::max(*x1, p.x);
            *y1 = std::max(*y1, p.y);
        }
}

}  // namespace

std::vector<int16_t> ComposeWriting(const std::vector<std::vector<int16_t>> &chars, Layout layout,
                                    inksynth::Random &rng) {
    // One size for the whole writing, so all characters look like one writer's. The baseline
    // starts at 1.5 sizes, which leaves room above it for the first character.
    const double size = rng.Uniform(40, 160);  // the writer's character size, pixels
    double cursor = rng.Uniform(5, 40), baseline = size * 1.5;
    std::vector<int16_t> out;
    for (const std::vector<int16_t> &c : chars) {
        Strokes s = Read(c);
        if (s.empty())
            continue;
        double x0, y0, x1, y1;
        Bounds(s, &x0, &y0, &x1, &y1);
        // The floor of 1.0 keeps a dot or a flat dash from dividing by zero. Scaling the longer
        // side keeps the aspect: for a sample 200 wide and 100 high with a target of 80, the scale
        // is 0.4 and the box becomes 80 x 32... no, 80 x 40.
        const double h = std::max(y1 - y0, 1.0), w = std::max(x1 - x0, 1.0);
        // The character's size as this writer wrote it: mostly the size, now and then a bigger
        // or smaller one; its box kept as the sample wrote it.
        const double target = size * rng.Clipped(1.0, 0.12, 0.7, 1.35);
        const double scale = target / std::max(h, w);
        double dx, dy;
        if (layout == Layout::kLine) {
            // Uneven gaps, from a little overlap (touching characters) to a wide space; the
            // baseline wanders up and down.
            const double gap = size * rng.Clipped(0.12, 0.14, -0.08, 0.6);
            baseline += size * rng.Clipped(0, 0.07, -0.2, 0.2);
            // Puts the box's left edge at cursor + gap and centres it vertically on the baseline.
            // The cursor then moves past the right edge, so the next gap is measured from there; a
            // negative gap makes neighbours overlap.
            dx = cursor + gap - x0 * scale;
            dy = baseline - (y0 + h / 2) * scale;
            cursor = cursor + gap + w * scale;
        } else {
            // One box: each character over the last, a little off centre.
            dx = size * (0.6 + rng.Clipped(0, 0.06, -0.15, 0.15)) - (x0 + w / 2) * scale;
            dy = size * (0.6 + rng.Clipped(0, 0.06, -0.15, 0.15)) - (y0 + h / 2) * scale;
        }
        for (const auto &st : s) {
            for (const Pt &p : st) {
                // Points that land past the int16 range or below zero are pinned to the edge
                // instead of wrapping.
                out.push_back(static_cast<int16_t>(std::clamp(std::lround(p.x * scale + dx), 0L, 32767L)));
                out.push_back(static_cast<int16_t>(std::clamp(std::lround(p.y * scale + dy), 0L, 32767L)));
            }
            // Every stroke is closed with a stroke mark. The writing mark after the loop is
            // written even when every sample was skipped.
            out.insert(out.end(), {HWR_MARK_X, HWR_STROKE_END_Y});
        }
    }
    out.insert(out.end(), {HWR_MARK_X, HWR_WRITING_END_Y});
    return out;
}

std::u32string PickRun(const std::u32string &text, size_t minLength, size_t maxLength,
                       const std::vector<bool> &known, inksynth::Random &rng) {
    // Tries up to 1000 random placements; a text shorter than minLength returns empty at once. A
    // draw longer than the text is simply retried. A run is accepted only if every offset in it is
    // known, so an empty result can also mean that all tries missed.
    for (int attempt = 0; attempt < 1000 && text.size() >= minLength; ++attempt) {
        const size_t length = minLength + rng.Below(maxLength - minLength + 1);
        if (text.size() < length)
            continue;
        const size_t at = rng.Below(text.size() - length + 1);
        bool ok = true;
        for (size_t i = at; i < at + length && ok; ++i)
            ok = known[i];
        if (ok)
            return text.substr(at, length);
    }
    return {};
}

}  // namespace chartrain
