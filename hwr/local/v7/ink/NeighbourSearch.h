// The distances from every frame of a segment to the other ink along its row and its column
// (left, right, below, above), found through the crossings of the ink with each row and each
// column, sorted once per segment: a frame looks up the nearest crossing on either side of it
// instead of testing every step of the segment. Works in memory the caller hands in.
//
// The results are those of the direct definition, bit for bit: for every frame at (x, y),
//   - each step (a, b) of a stroke of two or more points, unless a or b is the frame's current
//     point, crosses row Y = trunc(y) (when a.y != b.y and Y lies between them) at the integer
//     X = (b.x - a.x)·(Y - a.y)/(b.y - a.y) + a.x, and column trunc(x) alike;
//   - each single-point stroke, unless it is the frame's previous or current point, lies on the
//     frame's row when its y equals y, and on its column when its x equals x;
//   - left = min(x - X) over the crossings with x - 32 <= X <= x (33 when none), right, below and
//     above alike, all in float.
// The nearest crossing gives the minimum because float subtraction keeps the order of the
// crossings; at most two steps (those sharing the current point) or two single points (the
// previous and the current point) are passed over on either side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "InkTypes.h"

namespace v7 {

class NeighbourSearch {
  public:
    // Rows or columns one segment may span, and crossings with them: each step of n frames
    // crosses at most n + 1 rows and n + 1 columns, so a segment's frames bound them.
    static constexpr int kMaxLines = kMaxInkWidth;
    static constexpr int kMaxCrossings = kMaxSegmentFrames + kMaxInkPoints;

    // Bytes of workspace; the memory must be 8-byte aligned.
    static size_t WorkspaceSize();
    explicit NeighbourSearch(void *workspace);

    // Sets left, right, below and above of frames[0..frameCount) from the ink of strokes
    // [0..strokeCount) (their points in points). Coordinates are the pipeline's: integers whose
    // floats are exact and whose step products fit 32 bits. Returns 0, or kInkBadArgument when
    // the strokes span more than kMaxLines rows or columns or cross them more than
    // kMaxCrossings times (never for a segment whose frames were built).
    int Compute(const InkPoint *points, const StrokeRecord *strokes, int strokeCount,
                FeatureFrame *frames, int frameCount);

  private:
    // One axis: lines are rows (horizontal distances) or columns (vertical distances).
    struct Lines {
        int32_t first = 0;  // coordinate of line 0
        int32_t count = 0;
        int32_t *start = nullptr;     // count + 1 offsets into entries
        uint64_t *entries = nullptr;  // per line, sorted: (position along the line, id)
    };

    template <bool kRows>
    int BuildLines(const InkPoint *points, const StrokeRecord *strokes, int strokeCount);
    template <bool kRows>
    void Lookup(FeatureFrame *frames, int frameCount) const;

    Lines steps_;    // crossings of the steps, id = the step's first point
    Lines singles_;  // single-point strokes, id = the point
    int32_t *cursor_;
};

}  // namespace v7
