#include "CoarseInk.h"

#include "InkTypes.h"

namespace v7 {

namespace {

constexpr int kMinMoves = 24;
static_assert(kCoarseInkScale % 4 == 0, "the weights' sum divides the scale: no rounding");
constexpr int32_t kMaxCoordinate = INT32_MAX / kCoarseInkScale / 2;

// Counts the moves between consecutive points of each stroke (a point repeated is no move) and
// those along one axis; false on a coordinate too large to scale.
bool CountMoves(const int32_t *pairs, int count, int *moves, int *axisMoves) {
    *moves = *axisMoves = 0;
    bool inStroke = false;
    InkPoint last{};
    for (int i = 0; i < count; ++i) {
        const InkPoint p{pairs[2 * i], pairs[2 * i + 1]};
        if (p.x < 0 || p.y < 0) {
            inStroke = false;
            continue;
        }
        if (p.x > kMaxCoordinate || p.y > kMaxCoordinate)
            return false;
        if (inStroke && (p.x != last.x || p.y != last.y)) {
            ++*moves;
            if (p.x == last.x || p.y == last.y)
                ++*axisMoves;
        }
        last = p;
        inStroke = true;
    }
    return true;
}

// The stroke of points [from, to) into `out` at the same places, scaled: its ends as they are,
// every other point a quarter of the way towards the mean of its two neighbours ((1, 2, 1) / 4).
// A wider mean rounds the letters off with the steps: a step is a sixth to a sixteenth of a
// letter's height.
void SmoothStroke(const int32_t *pairs, int from, int to, int32_t *out) {
    for (int i = from; i < to; ++i)
        for (int c = 0; c < 2; ++c) {
            const int64_t v = pairs[2 * i + c];
            const int64_t sum = i == from || i == to - 1
                                    ? 4 * v
                                    : pairs[2 * (i - 1) + c] + 2 * v + pairs[2 * (i + 1) + c];
            out[2 * i + c] = static_cast<int32_t>(sum * (kCoarseInkScale / 4));
        }
}

}  // namespace

bool SmoothCoarseInk(const int32_t *pairs, int count, int32_t *out) {
    int moves = 0, axisMoves = 0;
    if (!pairs || !out || count <= 0 || !CountMoves(pairs, count, &moves, &axisMoves) ||
        moves < kMinMoves || axisMoves * 10 < moves * 9)
        return false;
    int strokeStart = -1;
    for (int i = 0; i < count; ++i) {
        if (pairs[2 * i] >= 0 && pairs[2 * i + 1] >= 0) {
            if (strokeStart < 0)
                strokeStart = i;
            continue;
        }
        if (strokeStart >= 0)
            SmoothStroke(pairs, strokeStart, i, out);
        strokeStart = -1;
        out[2 * i] = pairs[2 * i];
        out[2 * i + 1] = pairs[2 * i + 1];
    }
    if (strokeStart >= 0)
        SmoothStroke(pairs, strokeStart, count, out);
    return true;
}

}  // namespace v7
