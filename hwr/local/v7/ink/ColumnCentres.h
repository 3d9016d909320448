// The centre of the ink around every column of a segment, and the two frame inputs made from
// it: for column X the length-weighted centre y of the ink in the strip [X - 32, X + 32]. Each
// step adds to the columns whose strip it overlaps and each single point to those whose strip
// holds it, so the work grows with the ink rather than with columns times steps; the sums are of
// integers, so they come out as a column-by-column summation gives them. Works in memory the
// caller hands in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "InkTypes.h"

namespace v7 {

class ColumnCentres {
  public:
    // Bytes of workspace; the memory must be 8-byte aligned.
    static size_t WorkspaceSize();
    explicit ColumnCentres(void *workspace);

    // For the columns of box (the union of the strokes' boxes) from the ink of strokes
    // [0..strokeCount): each single point adds its y with weight 1 to the columns within 32 of
    // it; each step from x0 to x1 (x0 <= x1) with length weight w = trunc(100·L + 0.5) adds its
    // midpoint with weight u = w·(overlap + 1)/(x1 - x0 + 1) to the columns whose strip it
    // overlaps, the overlap being its x range clipped to the strip; a column's centre is
    // Σ (y1 + y2)·u/2 over Σ u, or (min y + max y)/2 of the box without ink. Then sets each
    // frame's column centre (of column round(x), clamped to the box) and its y from the centre.
    // Returns 0, or kInkBadArgument for a box wider than kMaxInkWidth.
    int Compute(const InkPoint *points, const StrokeRecord *strokes, int strokeCount,
                const InkBox &box, FeatureFrame *frames, int frameCount);

  private:
    uint64_t *sum_;
    uint64_t *weight_;
    uint32_t *centre_;
};

}  // namespace v7
