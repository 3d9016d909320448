/*
 * Draws a random handwriting style and provides adjustments that push an existing style towards a
 * particular look. Draw sets most fields from the random source, with spreads scaled by tidy.
 * LengthenLoops, RoughenShapes, Hurry and UseCoarseDigitiser each overwrite or nudge a few fields
 * of a style that has already been drawn. UseCoarseDigitiser reads xHeight, so Draw must run
 * before it. Describe formats every field into one line of text.
 */
#include "inksynth/WriterStyle.h"

#include <algorithm>
#include <cstdio>

namespace inksynth {

WriterStyle WriterStyle::Draw(Random &rng, float tidy) {
    // tidy 0 gives m = 1, the full spread, and tidy 1 gives m = 0.3. For example, tidy 0.5 gives m
    // = 0.65, so the slant spread becomes 10 × 0.65 = 6.5 degrees.
    float m = 1.0f - 0.7f * tidy;  // spread multiplier
    WriterStyle s;
    s.xHeight = float(rng.Uniform(12, 60));
    s.slantDeg = float(rng.Clipped(6, 10 * m, -18, 32));
    s.widthScale = float(rng.Clipped(1.0, 0.15 * m, 0.7, 1.4));
    // Some print writers leave letters far apart: wide enough gaps cut a word into pieces that
    // the recogniser reads one at a time.
    s.letterGap = float(rng.Clipped(0.1, 0.25 * m, -0.15, 1.2));
    s.wordGap = float(rng.Clipped(0.9, 0.25 * m, 0.45, 1.8));
    s.ascender = float(rng.Clipped(1.0, 0.15 * m, 0.7, 1.35));
    s.descender = float(rng.Clipped(1.0, 0.15 * m, 0.65, 1.35));
    s.baselineAmp = float(rng.Uniform(0, 0.15 * m));
    s.baselineWave = float(rng.Uniform(5, 20));
    s.lineAngleDeg = float(rng.Clipped(0, 2.5 * m, -6, 6));
    // The lower bound 0.15 is added to the upper bound too, so the range never collapses. With m =
    // 0.3 the jitter falls between 0.15 and 0.45.
    s.letterJitter = float(rng.Uniform(0.15, 1.0 * m + 0.15));
    s.elastic = float(rng.Uniform(0.0, 0.09 * m));
    s.tremor = float(rng.Uniform(0.0, 0.6 * m));
    s.penStep = float(rng.Uniform(1.0, 7.0));
    s.slowdown = float(rng.Uniform(0.0, 0.8));
    s.rounding = float(rng.Uniform(0.2, 1.0));
    s.joinLift = float(rng.Uniform(0.0, 0.35 * m));
    s.strokeBreak = float(rng.Uniform(0.0, 0.08 * m));
    s.delayMarks = float(rng.Uniform(0.0, 1.0));
    s.reverse = float(rng.Uniform(0.0, 0.08 * m));
    s.shapeVariation = float(rng.Uniform(0.1, 0.35 + 0.65 * m));
    // About four in ten writers get no face mixing at all. The rest get a share between 0.05 and
    // 0.2 + 0.4m.
    s.mixFaces = rng.Chance(0.6) ? float(rng.Uniform(0.05, 0.2 + 0.4 * m)) : 0.0f;
    s.reorderStrokes = float(rng.Uniform(0.0, 0.3 * m));
    s.liftMerge = float(rng.Uniform(0.0, 0.6 * m));
    // Most print writers link some letters; a few link nearly all of them.
    s.connect = rng.Chance(0.55) ? float(rng.Uniform(0.1, 0.4 + 0.5 * m)) : 0.0f;
    return s;
}

void WriterStyle::LengthenLoops(Random &rng) {
    ascender = float(rng.Uniform(1.15, 2.1));
    descender = float(rng.Uniform(1.15, 2.8));
    // The floor of 0.5 stops repeated narrowing from squeezing letters below half width.
    widthScale = std::max(0.5f, widthScale * float(rng.Uniform(0.6, 1.0)));
}

void WriterStyle::RoughenShapes(Random &rng) {
    shapeVariation = float(rng.Uniform(0.9, 1.5));
    mixFaces = float(rng.Uniform(0.25, 0.6));
}

void WriterStyle::Hurry(Random &rng) {
    penStep *= float(rng.Uniform(1.3, 2.6));
    // Rounding only grows here and is capped at 1.0.
    rounding = std::min(1.0f, rounding + float(rng.Uniform(0.2, 0.5)));
    slowdown = float(rng.Uniform(0.0, 0.35));
    hooks = float(rng.Uniform(0.15, 0.6));
    slantDeg += float(rng.Uniform(0, 8));
    letterJitter = std::min(1.3f, letterJitter + float(rng.Uniform(0.1, 0.4)));
    // Connect and liftMerge are only ever raised by hurrying, never lowered below the drawn value.
    connect = std::max(connect, float(rng.Uniform(0.3, 0.9)));
    liftMerge = std::max(liftMerge, float(rng.Uniform(0.2, 0.7)));
}

void WriterStyle::UseCoarseDigitiser(Random &rng) {
    // The step is at least 1. For example, xHeight 48 divided by a draw of 12 gives a staircase of
    // 4.
    staircase = std::max(1.0f, xHeight / float(rng.Uniform(6, 16)));
}

std::string WriterStyle::Describe() const {
    // snprintf truncates output longer than the buffer and always terminates it, so the returned
    // string is at most 639 characters.
    char buf[640];
    std::snprintf(buf, sizeof buf,
                  "xh=%.1f slant=%.1f width=%.2f gap=%.2f word=%.2f asc=%.2f desc=%.2f "
                  "base=%.2f/%.1f angle=%.1f jitter=%.2f elastic=%.3f tremor=%.2f step=%.1f "
                  "slow=%.2f round=%.2f lift=%.2f break=%.2f delay=%.2f reverse=%.2f shape=%.2f "
                  "mix=%.2f reorder=%.2f merge=%.2f connect=%.2f hooks=%.2f stair=%.1f",
                  xHeight, slantDeg, widthScale, letterGap, wordGap, ascender, descender,
                  baselineAmp, baselineWave, lineAngleDeg, letterJitter, elastic, tremor, penStep,
                  slowdown, rounding, joinLift, strokeBreak, delayMarks, reverse, shapeVariation,
                  mixFaces, reorderStrokes, liftMerge, connect, hooks, staircase);
    return buf;
}

}  // namespace inksynth
