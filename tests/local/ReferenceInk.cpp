/*
 * Computes by brute force, for each frame, the nearest ink in four directions and the weighted
 * mean height of the ink around its column, and writes the results into the frames.
 * ReferenceNeighbourDistances scans every stroke for each frame. ReferenceColumnCentres first
 * builds one centre per column of the box, then gives each frame the centre of its rounded column.
 * Neither function reads fields the other writes.
 */
#include "ReferenceInk.h"

#include <algorithm>
#include <vector>

#include "FastDistance.h"
#include "InkScale.h"

using namespace v7;

namespace {

float Fl(int32_t v) {
    return static_cast<float>(v);
}

}  // namespace

void ReferenceNeighbourDistances(const InkPoint *points, const StrokeRecord *st, int strokeCount,
                                 FeatureFrame *frames, int frameCount) {
    const float reach = static_cast<float>(kNeighbourReach);
    for (int fi = 0; fi < frameCount; ++fi) {
        FeatureFrame &f = frames[fi];
        const float x = f.x, y = f.y;
        // Each distance starts at kNoNeighbour and only ever shrinks through min, so a direction
        // with nothing in reach keeps that value.
        float left = kNoNeighbour, right = kNoNeighbour, below = kNoNeighbour, above = kNoNeighbour;
        for (int i = 0; i < strokeCount; ++i) {
            const int first = st[i].first;
            if (st[i].count == 1) {
                // A one-point stroke that is the frame's own previous or current point is skipped,
                // so the frame does not measure its own dot.
                if (first == f.previousPoint || first == f.currentPoint)
                    continue;
                const float px = Fl(points[first].x), py = Fl(points[first].y);
                // A dot counts only when it lies exactly on the frame's row (left, right) or
                // column (below, above); a dot at the frame's own position gives 0 in every
                // direction.
                if (py == y) {
                    if (x - reach <= px && px <= x)
                        left = std::min(left, x - px);
                    if (x <= px && px <= x + reach)
                        right = std::min(right, px - x);
                }
                if (px == x) {
                    if (y <= py && py <= y + reach)
                        below = std::min(below, py - y);
                    if (y - reach <= py && py <= y)
                        above = std::min(above, y - py);
                }
                continue;
            }
            // Steps are intersected with the frame's row and column truncated to integers.
            const int32_t Y = static_cast<int32_t>(y), X = static_cast<int32_t>(x);
            for (int k = first; k + 1 < first + st[i].count; ++k) {
                // The two steps that touch the current point are skipped.
                if (k == f.currentPoint || k + 1 == f.currentPoint)
                    continue;
                const InkPoint a = points[k], b = points[k + 1];
                // Steps with equal y are skipped, which also keeps the division below nonzero; the
                // crossing is integer arithmetic, e.g. a=(0,0), b=(10,4), Y=2 gives 10*2/4+0 = 5.
                if (a.y != b.y && std::min(a.y, b.y) <= Y && Y <= std::max(a.y, b.y)) {
                    const float cx = Fl((b.x - a.x) * (Y - a.y) / (b.y - a.y) + a.x);
                    if (x - reach <= cx && cx <= x)
                        left = std::min(left, x - cx);
                    if (x <= cx && cx <= x + reach)
                        right = std::min(right, cx - x);
                }
                // Same for columns: a=(0,0), b=(3,9), X=1 gives 9*1/3+0 = 3.
                if (a.x != b.x && std::min(a.x, b.x) <= X && X <= std::max(a.x, b.x)) {
                    const float cy = Fl((b.y - a.y) * (X - a.x) / (b.x - a.x) + a.y);
                    if (y <= cy && cy <= y + reach)
                        below = std::min(below, cy - y);
                    if (y - reach <= cy && cy <= y)
                        above = std::min(above, y - cy);
                }
            }
        }
        f.left = left;
        f.right = right;
        f.below = below;
        f.above = above;
    }
}

void ReferenceColumnCentres(const InkPoint *points, const StrokeRecord *st, int strokeCount,
                            const InkBox &box, FeatureFrame *frames, int frameCount) {
    std::vector<uint32_t> centre(static_cast<size_t>(box.maxX - box.minX + 1));
    for (int32_t col = box.minX; col <= box.maxX; ++col) {
        // The window spans 2*kNeighbourReach+1 columns centred on col.
        const int32_t lo = col - kNeighbourReach, hi = col + kNeighbourReach;
        uint64_t sum = 0, weight = 0;
        for (int i = 0; i < strokeCount; ++i) {
            const InkPoint *p = points + st[i].first;
            if (st[i].count == 1) {
                // A dot weighs 1 and adds its own y.
                if (lo <= p[0].x && p[0].x <= hi) {
                    sum += static_cast<uint64_t>(p[0].y);
                    weight += 1;
                }
                continue;
            }
            for (int k = 0; k + 1 < st[i].count; ++k) {
                const int32_t x0 = std::min(p[k].x, p[k + 1].x), x1 = std::max(p[k].x, p[k + 1].x);
                if (x1 < lo || x0 > hi)
                    continue;
                // A step weighs its length weight times the share of its columns inside the
                // window: x 0..9 against window 5..15 gives overlap 4, so u = weight*5/10.
                const uint64_t overlap = static_cast<uint64_t>(std::min(x1, hi) - std::max(x0, lo));
                const uint64_t u = static_cast<uint64_t>(LengthWeight(StepLength(p[k], p[k + 1]))) *
                                   (overlap + 1) / static_cast<uint64_t>(x1 - x0 + 1);
                // Each step adds its midpoint height times u; the halving comes after the multiply
                // and truncates.
                sum += static_cast<uint64_t>(p[k].y + p[k + 1].y) * u / 2;
                weight += u;
            }
        }
        // With no ink in the window, the column takes the box's middle row.
        centre[col - box.minX] = weight ? static_cast<uint32_t>(sum / weight)
                                        : static_cast<uint32_t>((box.minY + box.maxY) / 2);
    }
    const int32_t columns = box.maxX - box.minX + 1;
    for (int fi = 0; fi < frameCount; ++fi) {
        FeatureFrame &f = frames[fi];
        // Rounds half away from zero (x 12.5 with minX 10 gives column 3), then clamps so frames
        // outside the box use an edge column.
        int32_t col = static_cast<int32_t>(f.x >= 0.0f ? f.x + 0.5f : f.x - 0.5f) - box.minX;
        col = std::clamp(col, 0, columns - 1);
        f.columnCentre = static_cast<float>(centre[col]);
        f.yFromCentre = f.y - f.columnCentre;
    }
}
